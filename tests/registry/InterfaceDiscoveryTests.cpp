#include "LoopbackUdp.h"
#include "comms/DeviceEventSource.h"
#include "registry/BroadcastTargets.h"
#include "registry/DeviceTree.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <ifaddrs.h>
#include <net/if.h>

using namespace DeviceIds;

namespace
{
/** A hand-made getifaddrs list. */
struct InterfaceList
{
    struct Entry
    {
        ifaddrs node {};
        sockaddr_in address {}, mask {}, broadcast {};
        sockaddr_in6 address6 {};
    };

    std::vector<std::unique_ptr<Entry>> entries;

    static sockaddr_in ipv4 (const char* text)
    {
        sockaddr_in a {};
        a.sin_family = AF_INET;
        ::inet_pton (AF_INET, text, &a.sin_addr);
        return a;
    }

    InterfaceList& add (const char* name, unsigned int flags, const char* address, const char* mask, const char* broadcast)
    {
        auto e = std::make_unique<Entry>();
        e->node.ifa_name = const_cast<char*> (name);
        e->node.ifa_flags = flags;

        if (address == nullptr)
        {
            e->address6.sin6_family = AF_INET6;
            e->node.ifa_addr = reinterpret_cast<sockaddr*> (&e->address6);
        }
        else
        {
            e->address = ipv4 (address);
            e->mask = ipv4 (mask);
            e->node.ifa_addr = reinterpret_cast<sockaddr*> (&e->address);
            e->node.ifa_netmask = reinterpret_cast<sockaddr*> (&e->mask);

            if (broadcast != nullptr)
            {
                e->broadcast = ipv4 (broadcast);
                e->node.ifa_broadaddr = reinterpret_cast<sockaddr*> (&e->broadcast);
            }
        }

        if (! entries.empty())
            entries.back()->node.ifa_next = &e->node;

        entries.push_back (std::move (e));
        return *this;
    }

    juce::StringArray targets() const
    {
        juce::StringArray list;

        for (auto& t : BroadcastTargets::fromInterfaceList (entries.empty() ? nullptr : &entries.front()->node))
            list.add (t.describe());

        return list;
    }
};

constexpr unsigned int upBroadcast = IFF_UP | IFF_BROADCAST | IFF_RUNNING;

/** A device-event source the test fires by hand; the registry owns it. */
struct ScriptedSource : public DeviceEventSource
{
    void fire() { deviceEvent(); }
};
}

//==============================================================================
TEST (BroadcastTargets, OneTargetPerSegmentOfEveryUpBroadcastInterfaceButLoopback)
{
    InterfaceList list;
    list.add ("lo", IFF_UP | IFF_LOOPBACK | IFF_RUNNING, "127.0.0.1", "255.0.0.0", nullptr)
        .add ("eth0", upBroadcast, "192.168.1.20", "255.255.255.0", "192.168.1.255")
        .add ("eth0", upBroadcast, nullptr, nullptr, nullptr)   // IPv6
        .add ("eth1", upBroadcast, "10.20.0.5", "255.255.0.0", "10.20.255.255")
        .add ("eth1", upBroadcast, "10.20.0.6", "255.255.0.0", "10.20.255.255")   // same segment again
        .add ("eth1", upBroadcast, "172.16.4.1", "255.255.255.0", "172.16.4.255")   // a second subnet
        .add ("eth2", IFF_BROADCAST, "10.30.0.1", "255.255.255.0", "10.30.0.255")   // down
        .add ("tun0", IFF_UP | IFF_POINTOPOINT | IFF_RUNNING, "10.8.0.2", "255.255.255.255", "10.8.0.1")
        .add ("veth0", upBroadcast, "10.77.1.1", "255.255.255.0", "10.77.1.1")   // added without brd
        .add ("eth3", upBroadcast, "10.40.0.9", "255.255.255.255", "10.40.0.9");   // a /32: nobody to hear

    EXPECT_EQ (list.targets().joinIntoString ("|"),
               "eth0 192.168.1.20 -> 192.168.1.255|eth1 10.20.0.5 -> 10.20.255.255|"
               "eth1 172.16.4.1 -> 172.16.4.255|veth0 10.77.1.1 -> 10.77.1.255");
}

TEST (BroadcastTargets, NoInterfacesNoTargets)
{
    EXPECT_TRUE (InterfaceList().targets().isEmpty());
    EXPECT_TRUE (InterfaceList().add ("lo", IFF_UP | IFF_LOOPBACK, "127.0.0.1", "255.0.0.0", nullptr).targets().isEmpty());
}

//==============================================================================
struct DeviceChangeDiscoveryTest : public ::testing::Test
{
    zvktest::ScopedConfigFolder config;
    zvktest::FakeDialogs dialogs;
    zvktest::LoopbackUdp devices { "127.0.0.94" };
    ScriptedSource* source = nullptr;

    std::unique_ptr<DeviceTree> makeTree()
    {
        DeviceTree::Options o;
        o.discoveryPort = devices.port;
        o.broadcastAddress = devices.address;
        o.deviceEventSource = [this] {
            auto s = std::make_unique<ScriptedSource>();
            source = s.get();
            return s;
        };

        return std::make_unique<DeviceTree> (dialogs, o);
    }

    int requests() const
    {
        int n = 0;

        while (devices.receive (20) == "D")
            ++n;

        return n;
    }
};

TEST_F (DeviceChangeDiscoveryTest, ADeviceChangeAsksAgainOnceTheBurstHasSettled)
{
    auto tree = makeTree();
    ASSERT_NE (source, nullptr);
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return tree->getDiscovery()->hasSentRequest(); }, 1000));
    zvktest::pumpFor (50);
    ASSERT_EQ (requests(), 1);

    for (int i = 0; i < 3; ++i)
    {
        source->fire();
        zvktest::pumpFor (100);
    }

    EXPECT_EQ (requests(), 0);
    zvktest::pumpFor (DeviceChangeDetector::settleMs + 400);
    EXPECT_EQ (requests(), 1);
}

TEST_F (DeviceChangeDiscoveryTest, WithBroadcastOffADeviceChangeIsIgnored)
{
    auto tree = makeTree();
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return tree->getDiscovery()->hasSentRequest(); }, 1000));
    zvktest::pumpFor (50);
    ASSERT_EQ (requests(), 1);

    tree->applySettings ({ false });
    source->fire();
    zvktest::pumpFor (DeviceChangeDetector::settleMs + 400);

    EXPECT_TRUE (tree->getDiscovery()->hasSentRequest());
    EXPECT_EQ (requests(), 0);
}
