#pragma once

#include "DeviceSimulator.h"
#include "registry/DeviceTree.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>

namespace zvktest
{
/** The registry against simulated devices on loopback: each device on an address of its own,
    all on one ephemeral TCP port, the simulator hearing discovery requests on a further
    address. Addresses are unique to this process, so test programs running side by side
    cannot hear each other; macBlock keeps the MAC texts of two fixtures apart.
*/
template <int macBlock>
struct RegistryOnSimulator : public ::testing::Test
{
    ScopedConfigFolder config;
    FakeDialogs dialogs;
    std::unique_ptr<devsim::DeviceSimulator> simulator;
    std::unique_ptr<DeviceTree> tree;
    int tcpPort = 0;
    int udpPort = 0;

    void TearDown() override
    {
        closeRegistry();

        if (simulator != nullptr)
        {
            EXPECT_EQ (simulator->getViolationCount(), 0) << simulator->command ("violations");
            simulator->stop();
        }
    }

    /** Ends the registry, after whatever a test keeps that follows it. */
    virtual void closeRegistry() { tree.reset(); }

    /** Called once start() has made a registry. */
    virtual void registryMade() {}

    static std::string address (int host) { return processLoopbackAddress (host); }

    static juce::String mac (int host) { return juce::String::formatted ("02-5A-56-4B-%02X-%02X", macBlock, host); }

    void newSimulator()
    {
        devsim::DeviceSimulator::Options o;
        o.udpAddress = address (50);
        o.udpPort = udpPort;
        simulator = std::make_unique<devsim::DeviceSimulator> (o);
    }

    /** Adds "w9" or "browser" with extra options at address host, with the MAC text of
        macHost (host itself unless given).
    */
    int addDevice (const std::string& kind, int host, const std::string& extra = {}, int macHost = 0)
    {
        if (simulator == nullptr)
            newSimulator();

        auto spec = kind + "@" + address (host) + ":" + std::to_string (tcpPort) + ",mac=" + mac (macHost != 0 ? macHost : host).toStdString() + ",http=none";

        if (! extra.empty())
            spec += "," + extra;

        std::string error;
        const auto index = simulator->addDevice (spec, &error);
        EXPECT_GE (index, 0) << spec << ": " << error;

        if (tcpPort == 0)
            tcpPort = simulator->getTcpPort (index);

        return index;
    }

    /** Starts the simulator, and a registry that broadcasts to it unless one is running. */
    void start()
    {
        std::string error;
        ASSERT_TRUE (simulator->start (&error)) << error;
        udpPort = simulator->getUdpPort();

        if (tree == nullptr)
        {
            DeviceTree::Options o;
            o.devicePort = tcpPort;
            o.discoveryPort = udpPort;
            o.broadcastAddress = address (50);
            tree = std::make_unique<DeviceTree> (dialogs, o);
            registryMade();
        }
    }

    void command (const std::string& line)
    {
        const auto answer = simulator->command (line);
        ASSERT_EQ (answer.rfind ("ok", 0), 0u) << line << ": " << answer;
    }

    juce::ValueTree node (int host) const { return tree->findDeviceNode (mac (host)); }
    bool isOnline (int host) const { return node (host).isValid() && (bool) node (host)[DeviceIds::Online_RO]; }

    /** Waits for every host to come online. On a busy machine a probe can miss its timeouts;
        asking again lets a missed device answer once more, as an operator would with Search
        Again (what the tests look at starts once all are online).
    */
    bool waitUntilOnline (std::initializer_list<int> hosts)
    {
        const auto allOnline = [&] { return std::all_of (hosts.begin(), hosts.end(), [this] (int h) { return isOnline (h); }); };

        for (int round = 0; round < 5 && ! allOnline(); ++round)
            if (! pumpUntil (allOnline, 3000))
                tree->searchAgain();

        return allOnline();
    }
};
}   // namespace zvktest
