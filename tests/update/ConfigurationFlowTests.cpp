#include "comms/SimFixture.h"
#include "registry/DeviceTree.h"
#include "view/DeviceDisplay.h"
#include "update/UpdateFlows.h"
#include "support/TestHelpers.h"
#include "update/ConfigurationFile.h"
#include "update/ConfigurationFlows.h"

#include <thread>

using namespace zvktest;
using namespace DeviceIds;

namespace
{
const std::string header { "# NQP4 Configuration File" };

/** The registry's configuration requests, against browser devices in the simulator. */
class ConfigurationFlow : public SimFixture
{
protected:
    ScopedConfigFolder config;
    FakeDialogs dialogs;
    std::unique_ptr<DeviceTree> tree;
    std::unique_ptr<DeviceDisplay> deviceDisplay;
    juce::File folder { juce::File::createTempFile ("zvk-flow") };

    void SetUp() override
    {
        folder.createDirectory();
        tree = std::make_unique<DeviceTree> (dialogs, UpdateFlows::withUpdateFlows ({}));
        deviceDisplay = std::make_unique<DeviceDisplay> (*tree, dialogs);
    }

    void TearDown() override
    {
        deviceDisplay.reset();
        tree.reset();
        folder.deleteRecursively();
        SimFixture::TearDown();
    }

    /** Brings the simulator's browser devices online in the registry; returns their MAC texts. */
    juce::StringArray online (std::initializer_list<int> indexes)
    {
        juce::StringArray macs;

        for (auto device : indexes)
        {
            auto* object = new BrowserEthernetDevice ("127.0.0.1", "", simulator.getTcpPort (device));
            tree->deviceCameOnline (object);
            macs.add (object->getMacAddress());
        }

        return macs;
    }

    /** The display node of a device now (every arrival rebuilds the display tree). */
    juce::ValueTree node (const juce::String& mac) const
    {
        auto n = deviceDisplay->findDisplayNode (mac);
        EXPECT_TRUE (n.isValid()) << mac;
        return n;
    }

    juce::File file (const juce::String& name, const juce::String& text = {})
    {
        auto f = folder.getChildFile (name);

        if (text.isNotEmpty())
            f.replaceWithText (text, false, false, nullptr);

        return f;
    }

    std::vector<std::string> configurationOf (int device)
    {
        return onDevice (device, [] (devsim::SimulatedDevice& d) { return d.configuration; });
    }

    /** Waits (bounded) until the simulated device holds these lines: the lines need no reply,
        so the last of them may still be on its way when the load has ended.
    */
    bool awaitConfiguration (int device, const std::vector<std::string>& lines, int timeoutMs = 3000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        while (configurationOf (device) != lines && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));

        return configurationOf (device) == lines;
    }

    /** Posts a message to the message thread and waits (bounded) until it has run; true when
        it ran while a save or load was still under way and before any result was shown.
    */
    bool postedMessageRunsBeforeTheResult()
    {
        struct Seen
        {
            bool ran = false, beforeResult = false;
        };

        auto seen = std::make_shared<Seen>();
        juce::WeakReference<DeviceTree> registry (tree.get());
        auto* shownSoFar = &dialogs;

        juce::MessageManager::callAsync ([seen, registry, shownSoFar] {
            seen->ran = true;
            seen->beforeResult = registry != nullptr && UpdateFlows::of (*registry).getConfigurationFlows().getNumRunning() > 0 && shownSoFar->count ("message") == 0;
        });

        return pumpUntil ([seen] { return seen->ran; }, 5000) && seen->beforeResult;
    }

    /** Makes the device answer 700 ms late and starts a poll of it, which then holds the
        device's exchanges for that long, as a poll of a slow device does.
    */
    bool startSlowPoll (int device)
    {
        setFaults (device, "late:700");
        clearRecords (device);

        // A poll of the supervision timer may be under way; the next round asks again.
        return pumpUntil ([this, device] {
            tree->superviseDevices();
            return requestCount (device) > 0;
        },
                          5000);
    }

    /** Waits (bounded) until every save and load started has shown its result. */
    bool awaitTransfers (int timeoutMs = 5000)
    {
        return pumpUntil ([this] { return UpdateFlows::of (*tree).getConfigurationFlows().getNumRunning() == 0; }, timeoutMs);
    }

    int framesWith (int device, int command)
    {
        int n = 0;

        for (auto& r : requestsOf (device))
            n += r.first == command ? 1 : 0;

        return n;
    }

    /** The messages shown so far, in order. */
    juce::StringArray messages() const
    {
        juce::StringArray list;

        for (auto& s : dialogs.shown)
            if (s.kind == "message")
                list.add (s.message);

        return list;
    }

    /** The first line of every message: the box's own text, before the devices and reasons. */
    juce::StringArray firstLines() const
    {
        juce::StringArray list;

        for (auto& m : messages())
            list.add (m.upToFirstOccurrenceOf ("\n", false, false));

        return list;
    }

    void requestLoad (const juce::StringArray& macs)
    {
        for (auto& mac : macs)
            node (mac).setProperty (DeviceWantsLoadConfig_RO, true, nullptr);

        deviceDisplay->getDisplayTree().setProperty (DeviceLoadConfigs_RO, true, nullptr);
    }
};
}

//==============================================================================
TEST_F (ConfigurationFlow, AThreeLineFileLoadsIntoTwoDevicesThreeFramesEach)
{
    const auto a = addBrowser ("browser,name=Left,mac=02-5A-56-4B-01-01");
    const auto b = addBrowser ("browser,name=Right,mac=02-5A-56-4B-01-02");
    const auto macs = online ({ a, b });
    clearRecords (a);
    clearRecords (b);

    dialogs.fileAnswers = { file ("studio.SET", juce::String (header) + "\nName=Studio\nGain=-6.0\n") };
    requestLoad (macs);
    ASSERT_TRUE (awaitTransfers());

    ASSERT_EQ (dialogs.count ("open"), 1);
    EXPECT_EQ (dialogs.shown[0].title, "Load Configuration file...");
    EXPECT_EQ (dialogs.shown[0].message, "*.SET");
    EXPECT_EQ (messages(), juce::StringArray { "Configuration loaded" });

    const std::vector<std::string> expected { header + "\n", "Name=Studio\n", "Gain=-6.0\n" };

    for (auto d : { a, b })
    {
        EXPECT_TRUE (awaitConfiguration (d, expected));
        EXPECT_EQ (framesWith (d, 0x35), 3);
        EXPECT_EQ (configurationOf (d), expected);
        EXPECT_EQ (violations (d), 0);
    }

    // The requests are gone and the waiting list is empty again.
    EXPECT_FALSE (node (macs[0]).hasProperty (DeviceWantsLoadConfig_RO));
    EXPECT_FALSE (deviceDisplay->getDisplayTree().hasProperty (DeviceLoadConfigs_RO));
    EXPECT_EQ (UpdateFlows::of (*tree).getConfigurationFlows().getNumQueued(), 0);
}

TEST_F (ConfigurationFlow, OneFailedDeviceMakesTheMessageTheErrorWhileTheOthersStillLoad)
{
    const auto a = addBrowser ("browser,mac=02-5A-56-4B-01-04");
    const auto b = addBrowser ("browser,mac=02-5A-56-4B-01-05");
    const auto c = addBrowser ("browser,mac=02-5A-56-4B-01-06");
    const auto macs = online ({ a, b, c });
    tree->getDevice (macs[1])->getTransport()->disconnect();

    dialogs.fileAnswers = { file ("two.SET", juce::String (header) + "\nName=Two\n") };
    requestLoad (macs);
    ASSERT_TRUE (awaitTransfers());

    EXPECT_EQ (firstLines(), juce::StringArray { "Error loading configuration" });

    // Only the device that failed is named, with why (the simulated devices share one address).
    ASSERT_EQ (messages().size(), 1);
    const auto lines = juce::StringArray::fromLines (messages()[0]);
    ASSERT_EQ (lines.size(), 3) << messages()[0];
    EXPECT_EQ (lines[1], "");
    EXPECT_TRUE (lines[2].endsWith ("(" + tree->getDevice (macs[1])->getIPAddress() + "): it is not connected")) << messages()[0];

    for (auto d : { a, c })
    {
        const std::vector<std::string> expected { header + "\n", "Name=Two\n" };
        EXPECT_TRUE (awaitConfiguration (d, expected));
        EXPECT_EQ (configurationOf (d), expected);
    }

    EXPECT_NE (configurationOf (b).back(), "Name=Two\n");
}

TEST_F (ConfigurationFlow, FilesThatCannotLoadSendNothingAndSayWhy)
{
    const auto a = addBrowser ("browser,mac=02-5A-56-4B-01-07");
    const auto b = addBrowser ("browser,mac=02-5A-56-4B-01-08");
    const auto macs = online ({ a, b });
    const auto before = configurationOf (a);

    const juce::String longLine = "Name=" + juce::String::repeatedString ("x", 45);   // 50 bytes, 51 with its line feed

    // clang-format off
    const juce::File files[] =
    {
        file ("CONFIG.TXT", juce::String (header) + "\nName=Txt\n"),
        file ("wrong.SET", "# Some Other File\nName=Wrong\n"),
        file ("long.SET", juce::String (header) + "\nName=Fine\n" + longLine + "\n"),
        folder.getChildFile ("missing.SET"),
    };

    // Why, as the box tells it for each device.
    const char* reasons[] =
    {
        "the file \"CONFIG.TXT\" is no configuration file (its name does not end in .SET)",
        "the file \"wrong.SET\" does not open with the line \"# NQP4 Configuration File\"",
        "line 3 of \"long.SET\" holds 50 bytes, more than the 49 a line may hold",
        "the file \"missing.SET\" could not be read",
    };
    // clang-format on

    for (size_t i = 0; i < std::size (files); ++i)
    {
        const auto& f = files[i];
        clearRecords (a);
        clearRecords (b);
        dialogs.shown.clear();
        dialogs.fileAnswers = { f };
        requestLoad (macs);
        ASSERT_TRUE (awaitTransfers());

        EXPECT_EQ (firstLines(), juce::StringArray { "Error loading configuration" }) << f.getFileName();

        for (auto& mac : macs)
            EXPECT_TRUE (messages()[0].contains ("(" + tree->getDevice (mac)->getIPAddress() + "): " + reasons[i] + "; nothing was sent"))
                << messages()[0];

        // Answered requests prove nothing else reached the devices before them.
        for (auto d : { a, b })
        {
            ASSERT_TRUE (tree->getDevice (macs[d == a ? 0 : 1])->readStatus());
            EXPECT_EQ (framesWith (d, 0x35), 0) << f.getFileName();
        }
    }

    EXPECT_EQ (configurationOf (a), before);
}

TEST_F (ConfigurationFlow, CancellingTheChooserDoesNothingAndEmptiesTheList)
{
    const auto a = addBrowser ("browser,mac=02-5A-56-4B-01-09");
    const auto macs = online ({ a });
    clearRecords (a);

    dialogs.fileAnswers = { std::nullopt };
    requestLoad (macs);
    ASSERT_TRUE (awaitTransfers());

    EXPECT_EQ (dialogs.count ("open"), 1);
    EXPECT_TRUE (messages().isEmpty());
    EXPECT_EQ (UpdateFlows::of (*tree).getConfigurationFlows().getNumQueued(), 0);

    // No waiting device: no chooser at all.
    deviceDisplay->getDisplayTree().setProperty (DeviceLoadConfigs_RO, true, nullptr);
    EXPECT_EQ (dialogs.count ("open"), 1);
    EXPECT_EQ (framesWith (a, 0x35), 0);
}

//==============================================================================
TEST_F (ConfigurationFlow, TheDevicesBytesReachTheFileAndTheNextDeviceUnchanged)
{
    const auto a = addBrowser ("browser,mac=02-5A-56-4B-01-40");
    const auto b = addBrowser ("browser,mac=02-5A-56-4B-01-41");
    const auto macs = online ({ a, b });

    // Each case: what device A hands out, one entry per 0x36 reply; and what device B must
    // receive when that differs from the file (only by the line feed a line without one gets).
    struct Case
    {
        const char* name;
        std::vector<std::string> replies;
        std::string received;
    };

    const auto h = header;

    // clang-format off
    const Case cases[] =
    {
        { "a Latin-1 byte",         { h + "\n", "Location=Caf\xE9\n" },                    {} },
        { "a control byte",         { h + "\n", "Tag=A\x01" "B\n" },                         {} },
        // The first reply is full (50 bytes) and ends with the first byte of a two-byte letter.
        { "a letter split in two",  { h + "\nNote=" + std::string (18, 'x') + "\xC2", "\xA9t\xC3\xA9\n" }, {} },
        { "CR LF line ends",        { h + "\r\n", "Gain=-3.0\r\n" },                        {} },
        { "an empty line",          { h + "\n", "\n", "A=1\n" },                              {} },
        { "no line end at the end", { h + "\n", "Last=1" },                                  h + "\nLast=1\n" },
    };
    // clang-format on

    ASSERT_EQ (cases[2].replies[0].size(), 50u);

    int n = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        simulator.withDevice (a, [&] (devsim::SimulatedDevice& d) { d.configuration = c.replies; });

        std::string handedOut;

        for (auto& r : c.replies)
            handedOut += r;

        const auto saved = folder.getChildFile ("case" + juce::String (++n) + ".SET");
        dialogs.shown.clear();
        dialogs.fileAnswers = { saved };
        node (macs[0]).setProperty (DeviceSaveConfig_RO, true, nullptr);
        ASSERT_TRUE (awaitTransfers());
        EXPECT_TRUE (messages().isEmpty()) << messages().joinIntoString ("|");

        juce::MemoryBlock fileBytes;
        ASSERT_TRUE (saved.loadFileAsData (fileBytes));
        EXPECT_EQ (std::string (static_cast<const char*> (fileBytes.getData()), fileBytes.getSize()), handedOut);

        clearRecords (b);
        dialogs.shown.clear();
        dialogs.fileAnswers = { saved };
        requestLoad ({ macs[1] });
        ASSERT_TRUE (awaitTransfers());
        EXPECT_EQ (messages(), juce::StringArray { "Configuration loaded" });

        const auto expected = c.received.empty() ? handedOut : c.received;
        std::string received;

        ASSERT_TRUE (pumpUntil ([&] {
            received.clear();

            for (auto& f : framesOf (b))
                if (f[8] == 0x35)
                    received.append (reinterpret_cast<const char*> (f.data() + 13), (size_t) f[7]);

            return received.size() >= expected.size();
        },
                                3000));
        EXPECT_EQ (received, expected);
    }

    EXPECT_EQ (violations (a) + violations (b), 0);
}

//==============================================================================
TEST_F (ConfigurationFlow, SavingWritesTheDevicesLinesAndReplacesAnOlderFile)
{
    const auto a = addBrowser ("browser,name=Rack Left,mac=02-5A-56-4B-01-03");
    auto nodeA = node (online ({ a })[0]);

    const auto target = file ("left.SET", "older content, longer than what the device will hand out by far\n"
                                          "and over several lines\nthree\nfour\nfive\nsix\nseven\n");
    dialogs.fileAnswers = { target };
    nodeA.setProperty (DeviceSaveConfig_RO, true, nullptr);
    ASSERT_TRUE (awaitTransfers());

    ASSERT_EQ (dialogs.count ("save"), 1);
    EXPECT_EQ (dialogs.shown[0].title, "Save Configuration file...");
    EXPECT_EQ (dialogs.shown[0].message, "*.SET");
    EXPECT_TRUE (messages().isEmpty());
    EXPECT_FALSE (nodeA.hasProperty (DeviceSaveConfig_RO));

    std::string expected;

    for (auto& l : configurationOf (a))
        expected += l;

    EXPECT_EQ (target.loadFileAsString().toStdString(), expected);

    // What was saved loads back.
    ConfigurationLines lines;
    EXPECT_TRUE (ConfigurationFile::readConfigurationFile (target, lines));
}

TEST_F (ConfigurationFlow, AFailedDeviceReadWritesNoFileAndSaysSo)
{
    const auto a = addBrowser ("browser,mac=02-5A-56-4B-01-0A");
    auto nodeA = node (online ({ a })[0]);
    setFaults (a, "close-after:2");

    const auto target = folder.getChildFile ("never.SET");
    dialogs.fileAnswers = { target };
    nodeA.setProperty (DeviceSaveConfig_RO, true, nullptr);
    ASSERT_TRUE (awaitTransfers());

    EXPECT_EQ (firstLines(), juce::StringArray { "Error loading configuration" });
    EXPECT_TRUE (messages()[0].contains ("did not hand out its whole configuration")) << messages()[0];
    EXPECT_FALSE (target.exists());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (ConfigurationFlow, ADeviceReplacedWhileTheChooserIsOpenCountsAsFailed)
{
    // The real chooser answers later: hold the answer back until the device object is gone.
    struct LateDialogs : public FakeDialogs
    {
        std::function<void (std::optional<juce::File>)> pending;

        void chooseFileToSave (const juce::String&, const juce::File&, const juce::String&,
                               std::function<void (std::optional<juce::File>)> onChosen) override
        {
            pending = std::move (onChosen);
        }
    };

    LateDialogs late;
    DeviceWorkers workers (1);
    ConfigurationFlows flows (late, workers, [] (ZVKDevice*) { return std::shared_ptr<ZVKDevice>(); });
    const auto a = addBrowser ("browser,mac=02-5A-56-4B-01-0B");
    auto device = connectBrowser (a);

    flows.saveConfiguration (*device);
    ASSERT_TRUE (late.pending != nullptr);
    device.reset();

    const auto target = folder.getChildFile ("late.SET");
    late.pending (target);
    ASSERT_TRUE (pumpUntil ([&] { return flows.getNumRunning() == 0; }, 5000));

    EXPECT_FALSE (target.exists());
    ASSERT_EQ (late.count ("message"), 1);
    EXPECT_EQ (late.shown.back().message.upToFirstOccurrenceOf ("\n", false, false), "Error loading configuration");
}

TEST_F (ConfigurationFlow, ANameWithoutTheExtensionGetsItAndAnExistingFileIsAskedAbout)
{
    const auto a = addBrowser ("browser,mac=02-5A-56-4B-01-20");
    const auto mac = online ({ a })[0];

    // A new name: saved with the extension added, no question.
    dialogs.fileAnswers = { folder.getChildFile ("rack") };
    node (mac).setProperty (DeviceSaveConfig_RO, true, nullptr);
    ASSERT_TRUE (awaitTransfers());
    EXPECT_TRUE (folder.getChildFile ("rack.SET").existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("rack").exists());
    EXPECT_EQ (dialogs.count ("question"), 0);

    // That name again: the file with the extension exists, so the user is asked first.
    const auto existing = file ("rack.SET", "keep me\n");
    dialogs.fileAnswers = { folder.getChildFile ("rack") };
    dialogs.twoButtonAnswers = { false };
    node (mac).setProperty (DeviceSaveConfig_RO, true, nullptr);
    ASSERT_TRUE (awaitTransfers());
    ASSERT_EQ (dialogs.count ("question"), 1);
    EXPECT_EQ (dialogs.shown.back().message, "rack.SET already exists. Do you want to replace it?");
    EXPECT_EQ (existing.loadFileAsString(), "keep me\n");

    dialogs.fileAnswers = { folder.getChildFile ("rack") };
    dialogs.twoButtonAnswers = { true };
    node (mac).setProperty (DeviceSaveConfig_RO, true, nullptr);
    ASSERT_TRUE (awaitTransfers());
    EXPECT_TRUE (existing.loadFileAsString().startsWith ("# NQP4 Configuration File"));
    EXPECT_TRUE (messages().isEmpty());
}

//==============================================================================
TEST_F (ConfigurationFlow, ASaveFromASilentDeviceDoesNotHoldTheMessageThread)
{
    const auto a = addBrowser ("browser,mac=02-5A-56-4B-01-30");
    auto nodeA = node (online ({ a })[0]);
    setFaults (a, "silent");
    dialogs.shown.clear();

    const auto target = folder.getChildFile ("silent.SET");
    dialogs.fileAnswers = { target };
    nodeA.setProperty (DeviceSaveConfig_RO, true, nullptr);

    EXPECT_TRUE (postedMessageRunsBeforeTheResult());

    ASSERT_TRUE (awaitTransfers());
    EXPECT_EQ (firstLines(), juce::StringArray { "Error loading configuration" });
    EXPECT_FALSE (target.exists());
}

TEST_F (ConfigurationFlow, ALoadWaitingForABusyDeviceDoesNotHoldTheMessageThread)
{
    const auto a = addBrowser ("browser,mac=02-5A-56-4B-01-31");
    const auto macs = online ({ a });
    dialogs.shown.clear();

    ASSERT_TRUE (startSlowPoll (a));
    dialogs.fileAnswers = { file ("busy.SET", juce::String (header) + "\nName=Busy\n") };
    requestLoad (macs);

    EXPECT_TRUE (postedMessageRunsBeforeTheResult());

    // Once the poll has its answer, the lines follow.
    ASSERT_TRUE (awaitTransfers());
    EXPECT_EQ (messages(), juce::StringArray { "Configuration loaded" });
    EXPECT_TRUE (awaitConfiguration (a, { header + "\n", "Name=Busy\n" }));
}

TEST_F (ConfigurationFlow, TransfersAndThePollsOfTheirDeviceNeverInterleave)
{
    const auto a = addBrowser ("browser,mac=02-5A-56-4B-01-32");
    const auto mac = online ({ a })[0];
    const auto before = configurationOf (a);
    setFaults (a, "late:15");
    clearRecords (a);

    const auto saved = folder.getChildFile ("polled.SET");
    dialogs.fileAnswers = { saved, file ("polled-in.SET", juce::String (header) + "\nName=Polled\nMeterMode=VU\n") };

    // Each transfer starts while a poll is under way, and the registry is asked to poll all
    // the time while it runs.
    const auto pollAroundTransfer = [this, a] (const std::function<void()>& startTransfer) {
        const auto sent = requestCount (a);
        ASSERT_TRUE (pumpUntil ([&] {
            tree->superviseDevices();
            return requestCount (a) > sent;
        },
                                5000));

        startTransfer();

        for (int i = 0; i < 2000 && UpdateFlows::of (*tree).getConfigurationFlows().getNumRunning() > 0; ++i)
        {
            tree->superviseDevices();
            pumpFor (2);
        }

        ASSERT_TRUE (awaitTransfers());
    };

    pollAroundTransfer ([&] { node (mac).setProperty (DeviceSaveConfig_RO, true, nullptr); });
    pollAroundTransfer ([&] { requestLoad ({ mac }); });

    const std::vector<std::string> loaded { header + "\n", "Name=Polled\n", "MeterMode=VU\n" };
    ASSERT_TRUE (awaitConfiguration (a, loaded));
    EXPECT_TRUE (messages().contains ("Configuration loaded"));

    std::string expected;

    for (auto& l : before)
        expected += l;

    EXPECT_EQ (saved.loadFileAsString().toStdString(), expected);

    // Each transfer is one unbroken run of its own requests; polls come only before or after.
    const auto requests = requestsOf (a);
    std::vector<size_t> reads, writes;
    size_t others = 0;

    for (size_t i = 0; i < requests.size(); ++i)
    {
        if (requests[i].first == 0x36)
            reads.push_back (i);
        else if (requests[i].first == 0x35)
            writes.push_back (i);
        else
            ++others;
    }

    ASSERT_EQ (reads.size(), before.size());
    ASSERT_EQ (writes.size(), loaded.size());
    EXPECT_EQ (reads.back() - reads.front() + 1, reads.size()) << ::testing::PrintToString (requests);
    EXPECT_EQ (writes.back() - writes.front() + 1, writes.size()) << ::testing::PrintToString (requests);
    EXPECT_EQ (requests[reads.front()].second, 0);
    EXPECT_GE (others, 2u);
    EXPECT_EQ (violations (a), 0);
}

TEST_F (ConfigurationFlow, ADeviceReplacedDuringASaveEndsItOnItsOldConnection)
{
    const auto a = addBrowser ("browser,mac=02-5A-56-4B-01-33");
    const auto mac = online ({ a })[0];
    auto* old = tree->getDevice (mac);
    setFaults (a, "late:40");
    clearRecords (a);

    const auto target = folder.getChildFile ("replaced.SET");
    dialogs.fileAnswers = { target };
    node (mac).setProperty (DeviceSaveConfig_RO, true, nullptr);
    ASSERT_TRUE (awaitRequests (a, 1));

    // The same MAC text again, as a reboot at another address would bring: a new object.
    online ({ a });
    EXPECT_NE (tree->getDevice (mac), old);

    ASSERT_TRUE (awaitTransfers());
    EXPECT_TRUE (messages().isEmpty());

    std::string expected;

    for (auto& l : configurationOf (a))
        expected += l;

    EXPECT_EQ (target.loadFileAsString().toStdString(), expected);
    EXPECT_EQ (violations (a), 0);
}

TEST_F (ConfigurationFlow, QuittingLetsALoadUnderWayEndAndStopsASave)
{
    const auto a = addBrowser ("browser,mac=02-5A-56-4B-01-34");
    const auto b = addBrowser ("browser,mac=02-5A-56-4B-01-35");
    const auto macs = online ({ a, b });
    const auto before = configurationOf (b);

    // A load into a waits for a slow poll of it; b hands out its lines slowly.
    ASSERT_TRUE (startSlowPoll (a));
    dialogs.fileAnswers = { file ("quit.SET", juce::String (header) + "\nName=Quit\nMeterMode=VU\n") };
    requestLoad ({ macs[0] });

    setFaults (b, "late:200");
    clearRecords (b);
    const auto target = folder.getChildFile ("quit-save.SET");
    dialogs.fileAnswers = { target };
    node (macs[1]).setProperty (DeviceSaveConfig_RO, true, nullptr);
    ASSERT_TRUE (awaitRequests (b, 1));

    deviceDisplay.reset();
    tree.reset();

    // No device is left with part of a file: a has all of it (or, had its job not started
    // before the quit, nothing at all).
    const std::vector<std::string> loaded { header + "\n", "Name=Quit\n", "MeterMode=VU\n" };

    if (! awaitConfiguration (a, loaded))
    {
        EXPECT_EQ (framesWith (a, 0x35), 0);
    }

    // The save stopped asking and wrote nothing; b is as it was.
    EXPECT_LT (framesWith (b, 0x36), (int) before.size());
    EXPECT_FALSE (target.exists());
    EXPECT_EQ (configurationOf (b), before);
    EXPECT_EQ (violations (a) + violations (b), 0);
}
