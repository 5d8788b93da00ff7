#include "registry/DeviceTree.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace DeviceIds;

namespace
{
/** A UDP socket on a loopback address that counts the discovery requests reaching it. */
class RequestCounter
{
public:
    explicit RequestCounter (const char* addressIn) : address (addressIn)
    {
        handle = ::socket (AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        const int on = 1;
        ::setsockopt (handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof (on));

        sockaddr_in local {};
        local.sin_family = AF_INET;
        ::inet_pton (AF_INET, address, &local.sin_addr);
        ::bind (handle, reinterpret_cast<sockaddr*> (&local), sizeof (local));

        socklen_t length = sizeof (local);
        ::getsockname (handle, reinterpret_cast<sockaddr*> (&local), &length);
        port = ntohs (local.sin_port);
    }

    ~RequestCounter()   { ::close (handle); }

    /** Requests that arrived since the last call. */
    int take()
    {
        int n = 0;
        char byte[64];

        while (::recv (handle, byte, sizeof (byte), 0) == 1 && byte[0] == 'D')
            ++n;

        return n;
    }

    const char* address;
    int handle = -1;
    int port = 0;
};

struct RegistryDiscoveryTest : public ::testing::Test
{
    zvktest::ScopedConfigFolder config;
    zvktest::FakeDialogs dialogs;
    RequestCounter devices { "127.0.0.93" };

    DeviceTree::Options options() const
    {
        DeviceTree::Options o;
        o.discoveryPort = devices.port;
        o.broadcastAddress = devices.address;
        return o;
    }

    void storeBroadcastSetting (bool on)
    {
        config.programFolder().createDirectory();
        ZVKApplicationProperties::settingsFile().replaceWithText (
            juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"Do UDP Broadcast\" val=\"")
            + (on ? "1" : "0") + "\"/></PROPERTIES>\n");
    }
};
}

//==============================================================================
TEST_F (RegistryDiscoveryTest, RequestGoesOutOnceOnTheFirstTick)
{
    DeviceTree tree (dialogs, options());
    ASSERT_NE (tree.getDiscovery(), nullptr);
    EXPECT_TRUE (tree.getDiscovery()->isOpen());

    ASSERT_TRUE (zvktest::pumpUntil ([&] { return tree.getDiscovery()->hasSentRequest(); }, 1000));
    zvktest::pumpFor (700);
    EXPECT_EQ (devices.take(), 1);
}

TEST_F (RegistryDiscoveryTest, BroadcastOffAtStartUpMeansNoDiscoveryForTheWholeRun)
{
    storeBroadcastSetting (false);

    DeviceTree tree (dialogs, options());
    EXPECT_FALSE (tree.isBroadcastEnabled());
    zvktest::pumpFor (500);

    tree.getSettings().getTree().setProperty (DoUDPBroadcast, true, nullptr);
    EXPECT_TRUE (tree.isBroadcastEnabled());
    zvktest::pumpFor (600);

    EXPECT_FALSE (tree.getDiscovery()->hasSentRequest());
    EXPECT_EQ (devices.take(), 0);
}

TEST_F (RegistryDiscoveryTest, SwitchingBroadcastOffPausesDiscoveryAndOnResumesIt)
{
    DeviceTree tree (dialogs, options());
    tree.getSettings().getTree().setProperty (DoUDPBroadcast, false, nullptr);

    zvktest::pumpFor (600);
    EXPECT_FALSE (tree.getDiscovery()->hasSentRequest());
    EXPECT_EQ (devices.take(), 0);

    tree.getSettings().getTree().setProperty (DoUDPBroadcast, true, nullptr);
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return tree.getDiscovery()->hasSentRequest(); }, 1000));
    zvktest::pumpFor (100);
    EXPECT_EQ (devices.take(), 1);
}

TEST_F (RegistryDiscoveryTest, ResetSendsTheRequestAgainWhileBroadcasting)
{
    dialogs.twoButtonAnswers = { true };
    DeviceTree tree (dialogs, options());
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return tree.getDiscovery()->hasSentRequest(); }, 1000));
    zvktest::pumpFor (100);
    ASSERT_EQ (devices.take(), 1);

    tree.getSettings().getTree().setProperty (ResetDeviceTree, true, nullptr);
    ASSERT_EQ (dialogs.count ("question"), 1);

    zvktest::pumpFor (500);
    EXPECT_EQ (devices.take(), 1);
    EXPECT_TRUE (tree.getDiscovery()->hasSentRequest());
}

TEST_F (RegistryDiscoveryTest, ResetWithBroadcastOffSendsNothing)
{
    dialogs.twoButtonAnswers = { true };
    DeviceTree tree (dialogs, options());
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return tree.getDiscovery()->hasSentRequest(); }, 1000));

    tree.getSettings().getTree().setProperty (DoUDPBroadcast, false, nullptr);
    tree.getSettings().getTree().setProperty (ResetDeviceTree, true, nullptr);
    zvktest::pumpFor (500);

    EXPECT_TRUE (tree.getDiscovery()->hasSentRequest());
    zvktest::pumpFor (100);
    EXPECT_EQ (devices.take(), 1);   // the first request only
}

TEST_F (RegistryDiscoveryTest, TheRegistryOpensTheDaysLogAtStartUp)
{
    DeviceTree tree (dialogs, options());

    const auto expected = config.programFolder().getChildFile (EventLog::fileNameFor (juce::Time::getCurrentTime()));
    EXPECT_EQ (tree.getEventLog().getFile(), expected);
    EXPECT_TRUE (expected.existsAsFile());
    EXPECT_EQ (dialogs.count ("warning"), 0);
}
