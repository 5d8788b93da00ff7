#include "DeviceSimulator.h"
#include "SimulatedDevice.h"
#include "comms/W9Device.h"
#include "registry/DevicePropertyEdits.h"
#include "registry/DeviceTree.h"
#include "view/DeviceDisplay.h"
#include "update/UpdateFlows.h"
#include "registry/DeviceWorkers.h"
#include "update/FirmwareUpdates.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace DeviceIds;

namespace
{
/** The registry against simulated devices on loopback addresses of this process, all on one
    ephemeral TCP port; devices arrive as discovery answers handed in by the test.
*/
struct DeviceWriteTest : public ::testing::Test
{
    zvktest::ScopedConfigFolder config;
    zvktest::FakeDialogs dialogs;
    std::unique_ptr<devsim::DeviceSimulator> simulator;
    std::unique_ptr<DeviceTree> tree;
    std::unique_ptr<DeviceDisplay> deviceDisplay;
    int tcpPort = 0;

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

    static juce::String address (int host) { return zvktest::processLoopbackAddress (host); }

    static juce::String mac (int host) { return juce::String::formatted ("02-5A-56-4B-02-%02X", host); }

    /** Starts the simulator with one device of kind at host, and the registry with it online. */
    void startWith (const juce::String& kind, int host, const juce::String& extra = {})
    {
        devsim::DeviceSimulator::Options o;
        o.udpPort = -1;
        simulator = std::make_unique<devsim::DeviceSimulator> (o);

        auto spec = kind + "@" + address (host) + ":0,mac=" + mac (host) + ",http=none";

        if (extra.isNotEmpty())
            spec << "," << extra;

        devsim::DeviceConfig deviceConfig;
        std::string error;
        ASSERT_TRUE (devsim::DeviceConfig::parse (spec.toStdString(), deviceConfig, error)) << error;
        const auto index = simulator->addDevice (deviceConfig, &error);
        ASSERT_GE (index, 0) << error;
        tcpPort = simulator->getTcpPort (index);
        ASSERT_TRUE (simulator->start (&error)) << error;

        DeviceTree::Options options;
        options.devicePort = tcpPort;
        options.discoveryPort = 0;
        options.broadcastAddress = address (250);
        tree = std::make_unique<DeviceTree> (dialogs, UpdateFlows::withUpdateFlows (options));
        deviceDisplay = std::make_unique<DeviceDisplay> (*tree, dialogs);

        tree->handleAnswer (address (host), mac (host));
        ASSERT_TRUE (zvktest::pumpUntil ([&] { return (bool) deviceDisplay->findDisplayNode (mac (host))[Online_RO]; }, 10000));
    }

    std::string command (const std::string& line)
    {
        const auto answer = simulator->command (line);
        EXPECT_EQ (answer.rfind ("ok", 0), 0u) << line << ": " << answer;
        return answer;
    }

    int writesInHand() { return tree->getPropertyEdits().getNumWritesInHand(); }

    bool waitForWrites()
    {
        return zvktest::pumpUntil ([&] { return writesInHand() == 0; }, 10000);
    }

    /** Holds the device's connection on a thread of its own, as an editor page reading it does,
        until release() (or at once, when the device's read fails).
    */
    struct OtherUser
    {
        explicit OtherUser (ZVKDevice& device, bool read)
        {
            thread = std::thread ([this, &device, read] {
                const auto lock = device.lockExchanges();
                holding = true;

                if (read)
                    device.readStatus();
                else
                    for (int i = 0; i < 5000 && ! released; ++i)
                        std::this_thread::sleep_for (std::chrono::milliseconds (2));

                holding = false;
            });

            for (int i = 0; i < 2000 && ! holding; ++i)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        ~OtherUser()
        {
            released = true;
            thread.join();
        }

        std::atomic<bool> holding { false }, released { false };
        std::thread thread;
    };
};
}

//==============================================================================
TEST_F (DeviceWriteTest, AWriteWaitingForAHungDeviceLeavesTheMessageThreadFreeAndPutsTheStoredValueBack)
{
    startWith ("browser", 11, "prop=Location=Rack 1");
    auto* device = tree->getDevice (mac (11));
    ASSERT_NE (device, nullptr);

    // The device stops answering while someone else reads it: the write waits for that read.
    command ("fault 0 silent");
    OtherUser reader (*device, true);
    ASSERT_TRUE (reader.holding.load());

    deviceDisplay->findDisplayNode (mac (11)).setProperty ("Location", "Rack 9", nullptr);

    auto postedRan = std::make_shared<std::optional<bool>>();
    juce::MessageManager::callAsync ([this, postedRan] { *postedRan = writesInHand() > 0; });

    ASSERT_TRUE (waitForWrites());
    zvktest::pumpFor (30);

    // A message posted after the edit ran while the write still waited for the device.
    ASSERT_TRUE (postedRan->has_value());
    EXPECT_TRUE (postedRan->value());

    // The read failed and closed the connection; the write then failed, and the tree shows
    // again what the device holds.
    EXPECT_EQ (deviceDisplay->findDisplayNode (mac (11))["Location"].toString(), "Rack 1");
    EXPECT_EQ (tree->findDeviceNode (mac (11))["Location"].toString(), "Rack 1");
    EXPECT_EQ (command ("property 0 Location"), "ok Rack 1");
    ASSERT_EQ (dialogs.shown.size(), 1u);
    EXPECT_TRUE (dialogs.shown[0].message.contains ("did not answer")) << dialogs.shown[0].message;
    EXPECT_TRUE (dialogs.shown[0].message.contains ("Rack 9")) << dialogs.shown[0].message;
}

TEST_F (DeviceWriteTest, EditsInARowReachTheDeviceInTheOrderMade)
{
    // clang-format off
    const struct { const char* kind; const char* property; const char* extra; const char* query; } cases[] = {
        { "w9",      "DeviceName", "name=Start",         "name 0" },
        { "browser", "Location",   "prop=Location=Start", "property 0 Location" },
    };
    // clang-format on

    int host = 20;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        deviceDisplay.reset();
        tree.reset();

        if (simulator != nullptr)
            simulator->stop();

        startWith (c.kind, ++host, c.extra);
        auto* device = tree->getDevice (mac (host));
        ASSERT_NE (device, nullptr);
        command ("clear 0");
        ASSERT_TRUE (zvktest::pumpUntil ([&] { return tree->getWorkers().getNumOutstanding() == 0; }, 5000));

        {
            // While the connection is busy, the edits pile up; they must still leave in order.
            // Workers waiting side by side for one connection would take it in any order, so
            // only one write at a time is handed to them.
            OtherUser busy (*device, false);

            for (int i = 1; i <= 5; ++i)
                deviceDisplay->findDisplayNode (mac (host)).setProperty (c.property, "Edit " + juce::String (i), nullptr);

            EXPECT_EQ (writesInHand(), 5);
            EXPECT_EQ (tree->getWorkers().getNumOutstanding(), 1);
        }

        ASSERT_TRUE (waitForWrites());
        zvktest::pumpFor (30);

        EXPECT_EQ (command (c.query), "ok Edit 5");
        EXPECT_EQ (deviceDisplay->findDisplayNode (mac (host))[c.property].toString(), "Edit 5");
        EXPECT_EQ (tree->findDeviceNode (mac (host))[c.property].toString(), "Edit 5");
        EXPECT_TRUE (dialogs.shown.empty());
    }
}

TEST_F (DeviceWriteTest, AnUpdateModeRequestWaitingForAHungW9LeavesTheMessageThreadFreeAndItsFailureIsLogged)
{
    startWith ("w9", 41);
    auto* device = tree->getDevice (mac (41));
    ASSERT_NE (device, nullptr);

    command ("fault 0 silent");
    OtherUser reader (*device, true);
    ASSERT_TRUE (reader.holding.load());

    deviceDisplay->findDisplayNode (mac (41)).setProperty (DeviceWantsUpdate_RO, true, nullptr);

    const auto log = tree->getEventLog().getFile();
    const auto failed = [&] { return log.existsAsFile() && log.loadFileAsString().contains ("Update mode request failed"); };

    // A message posted after the request ran while the request still waited for the W9.
    auto postedRan = std::make_shared<std::optional<bool>>();
    juce::MessageManager::callAsync ([this, postedRan, failed] {
        *postedRan = ! failed() && UpdateFlows::of (*tree).getFirmwareUpdates().getW9Updater().getRequested().contains (mac (41));
    });

    // The read fails and closes the connection; the request then cannot go out.
    ASSERT_TRUE (zvktest::pumpUntil (failed, 10000));
    ASSERT_TRUE (postedRan->has_value());
    EXPECT_TRUE (postedRan->value());

    EXPECT_FALSE (UpdateFlows::of (*tree).getFirmwareUpdates().getW9Updater().getRequested().contains (mac (41)));
    EXPECT_FALSE (deviceDisplay->findDisplayNode (mac (41)).hasProperty (DeviceWantsUpdate_RO));
}

TEST_F (DeviceWriteTest, LeavingTheUpdateModeWaitsForAHeldW9OnAWorkerNotOnTheMessageThread)
{
    startWith ("w9", 42);
    auto* device = dynamic_cast<W9Device*> (tree->getDevice (mac (42)));
    ASSERT_NE (device, nullptr);

    const auto leaveRequests = [&] {
        int n = 0;
        simulator->withDevice (0, [&] (devsim::SimulatedDevice& d) {
            for (auto& f : d.receivedFrames)
                n += (f[8] == 0x80 && f[9] == 0) ? 1 : 0;
        });
        return n;
    };

    {
        // An editor page holds the connection when the W9's update ends.
        OtherUser holder (*device, false);
        ASSERT_TRUE (holder.holding.load());

        UpdateFlows::of (*tree).getFirmwareUpdates().getW9Updater().updateFinished (device, nullptr);

        // Back on the message thread while the page still holds the W9: nothing waited for it.
        EXPECT_TRUE (holder.holding.load());
        EXPECT_EQ (leaveRequests(), 0);
    }

    EXPECT_TRUE (zvktest::pumpUntil ([&] { return leaveRequests() == 1; }, 5000));
}

TEST_F (DeviceWriteTest, EditsMadeWhileDiscoveryReadsTheDeviceAgainAreAllTakenAndTheTreeShowsTheLast)
{
    startWith ("browser", 43, "prop=Location=Rack 1");
    auto device = tree->getSharedDevice (mac (43));
    ASSERT_NE (device, nullptr);

    // Every reply comes a little late, so that a read of the whole device takes a while; the
    // device answers discovery again as soon as its last answer has been handled, so that it
    // is being read again nearly all the time the user types.
    command ("fault 0 late:15");
    const auto row = [&] { return deviceDisplay->findDisplayNode (mac (43)); };
    constexpr int numEdits = 200;
    int reReads = 0;

    for (int i = 1; i <= numEdits; ++i)
    {
        if (! tree->isHandlingAnswer (mac (43)))
        {
            tree->handleAnswer (address (43), mac (43));
            ++reReads;
        }

        row().setProperty ("Location", "Edit " + juce::String (i), nullptr);
        zvktest::pumpFor (5);
    }

    ASSERT_TRUE (waitForWrites());
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return ! tree->isHandlingAnswer (mac (43)) && tree->getWorkers().getNumOutstanding() == 0 && ! tree->isFilingPending(); },
                                     20000));
    EXPECT_GE (reReads, 3);

    // Not one edit was taken for one of a property the device does not let change.
    std::vector<juce::String> refusals;

    for (const auto& shown : dialogs.shown)
        refusals.push_back (shown.message);

    for (const auto& reason : tree->getPropertyEdits().getPendingReasons())
        refusals.push_back (reason);

    EXPECT_TRUE (refusals.empty()) << refusals.size() << " refused, the first: " << refusals.front();

    // The device, its object and both trees hold the last edit, and so does the next read.
    const auto objectValue = [&] {
        for (auto* p : device->getProperties())
            if (p->name == "Location")
                return p->value;

        return juce::String ("<none>");
    };

    EXPECT_EQ (command ("property 0 Location"), "ok Edit 200");
    EXPECT_EQ (objectValue(), "Edit 200");
    EXPECT_EQ (row()["Location"].toString(), "Edit 200");
    EXPECT_EQ (tree->findDeviceNode (mac (43))["Location"].toString(), "Edit 200");
}
