#pragma once

#include "DeviceSimulator.h"
#include "registry/DeviceIds.h"
#include "registry/DeviceTree.h"
#include "view/DeviceDisplay.h"
#include "update/UpdateFlows.h"
#include "update/FirmwareUpdates.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace zvktest
{
/** Dialogs whose questions wait for the test to answer them. */
struct HeldDialogs : public FakeDialogs
{
    std::vector<std::function<void (bool)>> pendingQuestions;

    void askTwoButtons (const juce::String& title, const juce::String& message,
                        const juce::String& first, const juce::String& second,
                        std::function<void (bool)> onAnswer) override
    {
        shown.push_back ({ "question", title, message, { first, second } });
        pendingQuestions.push_back (std::move (onAnswer));
    }

    void answer (bool ok)
    {
        ASSERT_FALSE (pendingQuestions.empty());
        auto callback = std::move (pendingQuestions.front());
        pendingQuestions.erase (pendingQuestions.begin());
        callback (ok);
    }

    std::vector<juce::String> messages() const
    {
        std::vector<juce::String> list;

        for (auto& s : shown)
            if (s.kind == "message")
                list.push_back (s.message);

        return list;
    }
};

/** The registry against simulated devices on loopback addresses of this process's own,
    with the update questions held until the test answers them.
*/
struct UpdateFlowTest : public ::testing::Test
{
    ScopedConfigFolder config;
    HeldDialogs dialogs;
    std::unique_ptr<devsim::DeviceSimulator> simulator;
    std::unique_ptr<DeviceTree> tree;
    std::unique_ptr<DeviceDisplay> deviceDisplay;
    int tcpPort = 0;
    juce::TemporaryFile imageFile { ".bin" };

    void TearDown() override
    {
        deviceDisplay.reset();
        tree.reset();

        if (simulator != nullptr)
        {
            EXPECT_EQ (simulator->getViolationCount(), 0) << simulator->command ("violations");
            simulator->stop();
        }
    }

    /** The dialogs the registry shows its boxes and choosers with. */
    virtual UserDialogs& registryDialogs() { return dialogs; }

    static std::string address (int host) { return zvktest::processLoopbackAddress (host); }

    static juce::String mac (int host) { return juce::String::formatted ("02-5A-56-4B-01-%02X", host); }

    /** Adds a "w9" or "browser" at address host; returns its simulator index. */
    int addDevice (const std::string& kind, int host, const std::string& extra = {})
    {
        if (simulator == nullptr)
        {
            devsim::DeviceSimulator::Options o;
            o.udpAddress = address (50);
            o.udpPort = 0;
            simulator = std::make_unique<devsim::DeviceSimulator> (o);
        }

        auto spec = kind + "@" + address (host) + ":" + std::to_string (tcpPort) + ",mac=" + mac (host).toStdString() + ",http=none,restart=300";

        if (! extra.empty())
            spec += "," + extra;

        std::string error;
        const auto index = simulator->addDevice (spec, &error);
        EXPECT_GE (index, 0) << spec << ": " << error;

        if (tcpPort == 0)
            tcpPort = simulator->getTcpPort (index);

        return index;
    }

    /** Starts the simulator and the registry and waits until every host is online. */
    void startAndWait (std::initializer_list<int> hosts)
    {
        std::string error;
        ASSERT_TRUE (simulator->start (&error)) << error;
        startRegistry (hosts);
    }

    /** Starts a registry (another one, after the last has gone) and waits until every host
        is online.
    */
    void startRegistry (std::initializer_list<int> hosts)
    {
        DeviceTree::Options o;
        o.devicePort = tcpPort;
        o.discoveryPort = simulator->getUdpPort();
        o.broadcastAddress = address (50);
        tree = std::make_unique<DeviceTree> (registryDialogs(), UpdateFlows::withUpdateFlows (o));
        deviceDisplay = std::make_unique<DeviceDisplay> (*tree, registryDialogs());
        deviceDisplay->rebuildDisplayTree();

        ASSERT_TRUE (pumpUntil ([&] {
            for (auto h : hosts)
                if (! (bool) node (h)[DeviceIds::Online_RO])
                    return false;

            return true;
        },
                                10000));
    }

    juce::ValueTree node (int host) const { return deviceDisplay->findDisplayNode (mac (host)); }
    ZVKDevice* device (int host) const { return tree->getDevice (mac (host)); }
    FirmwareUpdates& updates() { return UpdateFlows::of (*tree).getFirmwareUpdates(); }

    void request (int host)
    {
        auto n = node (host);
        ASSERT_TRUE (n.isValid());
        n.setProperty (DeviceIds::DeviceWantsUpdate_RO, true, nullptr);
    }

    /** Pumps, asking discovery again now and then, until pred holds (bounded). */
    bool pumpRediscovering (const std::function<bool()>& pred, int timeoutMs = 15000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (juce::Time::getMillisecondCounter() < end)
        {
            if (pumpUntil (pred, 300))
                return true;

            tree->getDiscovery()->resetRequest();
        }

        return pred();
    }

    /** The requests the simulated device has seen, most recent last (up to 4096). */
    std::vector<devsim::SimFrame::Bytes> framesOf (int index)
    {
        std::vector<devsim::SimFrame::Bytes> frames;
        simulator->withDevice (index, [&] (devsim::SimulatedDevice& d) { frames.assign (d.receivedFrames.begin(), d.receivedFrames.end()); });
        return frames;
    }

    long long requestCount (int index)
    {
        long long n = 0;
        simulator->withDevice (index, [&] (devsim::SimulatedDevice& d) { n = d.requestCount; });
        return n;
    }

    void clearRecords (int index)
    {
        simulator->withDevice (index, [] (devsim::SimulatedDevice& d) { d.clearRecords(); });
    }

    /** The update-mode requests (command 0x80) the device has seen, by their mode byte. */
    std::vector<int> updateModeRequests (int index)
    {
        std::vector<int> modes;

        for (auto& f : framesOf (index))
            if (f[8] == 0x80)
                modes.push_back (f[9]);

        return modes;
    }

    /** Waits (bounded) until the device has seen exactly these update-mode requests; the
        request has no reply, so it may still be on its way when the call returns.
    */
    bool awaitUpdateModeRequests (int index, const std::vector<int>& expected)
    {
        return pumpUntil ([&] { return updateModeRequests (index) == expected; }, 3000);
    }

    int countCommand (int index, int command)
    {
        int n = 0;

        for (auto& f : framesOf (index))
            if (f[8] == command)
                ++n;

        return n;
    }

    bool inUpdateMode (int index)
    {
        bool on = false;
        simulator->withDevice (index, [&] (devsim::SimulatedDevice& d) { on = d.updateMode; });
        return on;
    }

    /** A file of numBytes pseudo-random bytes as the chosen image. */
    juce::File writeImage (int numBytes, int seed = 1)
    {
        juce::MemoryBlock data ((size_t) numBytes);
        juce::Random random (seed);

        for (size_t i = 0; i < data.getSize(); ++i)
            data[i] = (char) random.nextInt (256);

        imageFile.getFile().replaceWithData (data.getData(), data.getSize());
        return imageFile.getFile();
    }

    /** Waits until the W9 at host was re-filed in update mode and its question is out. */
    bool awaitQuestion (int numQuestions = 1)
    {
        return pumpRediscovering ([&] { return dialogs.count ("question") >= numQuestions; });
    }
};
}
