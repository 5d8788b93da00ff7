#include "SimFixture.h"

#include "comms/DeviceText.h"

#include <limits>

using namespace zvktest;

namespace
{
struct AlarmRecorder : public W9DeviceListener
{
    void psuStateChanged (W9Device*, int supply, bool on) override { events.push_back ("supply" + std::to_string (supply + 1) + (on ? " on" : " off")); }
    void videoReferenceChanged (W9Device*, bool locked) override { events.push_back (std::string ("vref ") + (locked ? "locked" : "unlocked")); }
    void audioSyncChanged (W9Device*, bool locked) override { events.push_back (std::string ("sync ") + (locked ? "locked" : "unlocked")); }

    std::vector<std::string> events;
};

juce::uint32 crc32 (const juce::uint8* data, size_t size)
{
    juce::uint32 crc = 0xFFFFFFFFu;

    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];

        for (int k = 0; k < 8; ++k)
            crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }

    return ~crc;
}

juce::String valueOf (const ZVKDevice& device, const juce::String& name)
{
    for (auto* p : device.getProperties())
        if (p->name == name)
            return p->value;

    return "<missing>";
}
}

class W9 : public SimFixture
{
protected:
    void setParameter (int device, int number, float value)
    {
        simulator.withDevice (device, [=] (devsim::SimulatedDevice& d) { d.setParameter (number, value); });
    }

    float parameterOf (int device, int number)
    {
        return onDevice (device, [=] (devsim::SimulatedDevice& d) { return d.getParameter (number); });
    }
};

TEST_F (W9, ReadInformationBuildsTheSevenEntries)
{
    const auto d = addW9 ("w9,name=Studio A,mac=00-1C-5A-01-02-03,hw=2.0.11,fw=3.1.4");
    auto w9 = connectW9 (d);

    ASSERT_TRUE (w9->readInformation());

    // clang-format off
    const std::vector<std::pair<juce::String, juce::String>> expected =
    {
        { "DeviceName", "Studio A" }, { "DeviceModel", "W9" }, { "DeviceType", "Surround Processor" },
        { "HardwareVersion", "2.0.11" }, { "FirmwareVersion", "3.1.4" },
        { "IPAddress", "127.0.0.1" }, { "MacAddress", "00-1C-5A-01-02-03" },
    };
    // clang-format on

    ASSERT_EQ (w9->getProperties().size(), (int) expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto* p = w9->getProperties()[(int) i];
        EXPECT_EQ (p->name, expected[i].first);
        EXPECT_EQ (p->value, expected[i].second);
        EXPECT_EQ (p->editable, i == 0);
    }

    EXPECT_EQ (w9->getSubnetMask(), "255.255.255.0");
    EXPECT_EQ (w9->getTypeName(), "W9");
    EXPECT_EQ (w9->getDisplayName(), "Studio A");
    EXPECT_EQ (violations (d), 0);
}

TEST_F (W9, UpdateModeSkipsTheNetworkReads)
{
    const auto d = addW9 ("w9,update=1,name=Updating");
    auto w9 = connectW9 (d);

    EXPECT_TRUE (w9->readDeviceDetails());
    EXPECT_TRUE (w9->isInUpdateMode);
    EXPECT_EQ (w9->getName(), "Updating");
    EXPECT_EQ (w9->getIPAddress(), "---.---.---.---");
    EXPECT_EQ (w9->getSubnetMask(), "---.---.---.---");
    EXPECT_EQ (w9->getMacAddress(), "00-00-00-00-00-00");
    EXPECT_EQ (requestsOf (d), (std::vector<std::pair<int, int>> { { 0x15, 0 }, { 0x22, 0 } }));
}

TEST_F (W9, DisplayNameFallsBackToTheAddress)
{
    const auto d = addW9 ("w9,name=Studio A");
    auto w9 = connectW9 (d);
    ASSERT_TRUE (w9->readInformation());

    w9->disconnect();
    EXPECT_EQ (w9->getDisplayName(), "IP 127.0.0.1");

    const auto unnamed = addW9 ("w9,name=W-9");
    auto other = connectW9 (unnamed);
    ASSERT_TRUE (other->readInformation());
    EXPECT_EQ (other->getDisplayName(), "IP 127.0.0.1");
}

TEST_F (W9, FailedDetailsLeaveAnEmptyList)
{
    const auto d = addW9();
    auto w9 = connectW9 (d);
    ASSERT_TRUE (w9->readInformation());
    ASSERT_EQ (w9->getProperties().size(), 7);

    setFaults (d, "silent");
    EXPECT_FALSE (w9->readInformation());
    EXPECT_EQ (w9->getProperties().size(), 0);
}

TEST_F (W9, PollReadsTheAlarmsInOrderAndReportsChangesOnce)
{
    const auto d = addW9();
    auto w9 = connectW9 (d);
    AlarmRecorder recorder;
    w9->addListener (&recorder);

    ASSERT_TRUE (w9->pollStatus());
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (requestsOf (d), (std::vector<std::pair<int, int>> { { 0x18, 1292 }, { 0x18, 1293 }, { 0x18, 1289 }, { 0x18, 1026 }, { 0x18, 1285 }, { 0x18, 1286 }, { 0x18, 1287 } }));

    EXPECT_EQ (simulator.command ("alarm 0 psu2 off"), "ok");
    ASSERT_TRUE (w9->pollStatus());
    ASSERT_TRUE (w9->pollStatus());
    EXPECT_EQ (recorder.events, (std::vector<std::string> { "supply2 off" }));

    EXPECT_EQ (simulator.command ("alarm 0 psu2 on"), "ok");
    ASSERT_TRUE (w9->pollStatus());
    ASSERT_TRUE (w9->pollStatus());
    EXPECT_EQ (recorder.events, (std::vector<std::string> { "supply2 off", "supply2 on" }));

    simulator.command ("alarm 0 vref off");
    simulator.command ("alarm 0 sync1 off");
    simulator.command ("alarm 0 psu1 off");
    ASSERT_TRUE (w9->pollStatus());
    EXPECT_EQ (recorder.events, (std::vector<std::string> { "supply2 off", "supply2 on", "supply1 off", "vref unlocked", "sync unlocked" }));
}

TEST_F (W9, AudioSyncFollowsTheInputSelection)
{
    struct Case
    {
        float selection;
        int unlockedInput;   // 1285 + this - 1 goes off
        bool expectUnlocked;
    };

    // clang-format off
    const Case cases[] =
    {
        { 1.0f, 1, true },  { 2.0f, 2, true },  { 3.0f, 3, true },  { 3.9f, 3, true },
        { 2.0f, 1, false }, { 0.0f, 1, false }, { 4.0f, 1, false }, { 4.0f, 3, false }, { -1.0f, 1, false },
        { 1.0e30f, 1, false }, { -1.0e30f, 1, false }, { std::numeric_limits<float>::quiet_NaN(), 1, false },
        { std::numeric_limits<float>::infinity(), 1, false },
    };
    // clang-format on

    const auto d = addW9();

    for (auto& c : cases)
    {
        SCOPED_TRACE ("selection " + std::to_string (c.selection) + ", input " + std::to_string (c.unlockedInput) + " unlocked");

        simulator.withDevice (d, [&] (devsim::SimulatedDevice& s) {
            s.setParameter (1026, c.selection);
            s.setParameter (1285, 1.0f);
            s.setParameter (1286, 1.0f);
            s.setParameter (1287, 1.0f);
            s.setParameter (1284 + c.unlockedInput, 0.0f);
        });

        auto w9 = connectW9 (d);
        AlarmRecorder recorder;
        w9->addListener (&recorder);
        clearRecords (d);

        ASSERT_TRUE (w9->pollStatus());
        EXPECT_EQ (recorder.events, c.expectUnlocked ? std::vector<std::string> { "sync unlocked" } : std::vector<std::string> {});
        EXPECT_EQ (requestsOf (d).size(), 7u);   // all four reads happen whatever the selection
    }
}

TEST (W9Selection, TruncatesTowardZeroAndNeverOverflows)
{
    EXPECT_EQ (W9Device::toSelection (3.9f), 3);
    EXPECT_EQ (W9Device::toSelection (-2.5f), -2);
    EXPECT_EQ (W9Device::toSelection (0.0f), 0);
    EXPECT_EQ (W9Device::toSelection (3.0e9f), 0);
    EXPECT_EQ (W9Device::toSelection (-3.0e9f), 0);
    EXPECT_EQ (W9Device::toSelection (std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ (W9Device::toSelection (-std::numeric_limits<float>::infinity()), 0);
}

TEST_F (W9, ListenersAreCalledFromTheLastAddedToTheFirst)
{
    const auto d = addW9();
    auto w9 = connectW9 (d);

    std::vector<int> order;

    struct Tagged : public W9DeviceListener
    {
        Tagged (std::vector<int>& o, int t) : order (o), tag (t) {}
        void psuStateChanged (W9Device*, int, bool) override { order.push_back (tag); }
        void videoReferenceChanged (W9Device*, bool) override {}
        void audioSyncChanged (W9Device*, bool) override {}
        std::vector<int>& order;
        int tag;
    };

    Tagged first (order, 1), second (order, 2);
    w9->addListener (&first);
    w9->addListener (&second);
    w9->addListener (&first);

    simulator.command ("alarm 0 psu1 off");
    ASSERT_TRUE (w9->pollStatus());
    EXPECT_EQ (order, (std::vector<int> { 2, 1 }));
}

TEST_F (W9, PollSkipsTrafficWhileUpdatingAndStopsEarlyInUpdateMode)
{
    const auto d = addW9();
    auto w9 = connectW9 (d);

    w9->isUpdating = true;
    EXPECT_TRUE (w9->pollStatus());
    EXPECT_EQ (requestCount (d), 0);
    w9->isUpdating = false;

    w9->isInUpdateMode = true;
    EXPECT_TRUE (w9->pollStatus());
    EXPECT_EQ (requestsOf (d), (std::vector<std::pair<int, int>> { { 0x18, 1292 } }));
}

TEST_F (W9, PollFailsWhenTheDeviceStopsAnswering)
{
    const auto d = addW9 ("w9,fault=close-after:3");
    auto w9 = connectW9 (d);

    EXPECT_FALSE (w9->pollStatus());
    EXPECT_FALSE (w9->isConnected());
    EXPECT_FALSE (w9->pollStatus());
    EXPECT_EQ (requestCount (d), 3);
}

TEST_F (W9, SetPropertyTakesOnlyNamesTheDeviceKeepsWhole)
{
    const auto d = addW9 ("w9,name=Old");
    auto w9 = connectW9 (d);
    ASSERT_TRUE (w9->readInformation());
    clearRecords (d);

    // clang-format off
    const struct { const char* name; const char* why; } refused[] = {
        { "ABCDEFGHIJKLMNOPQ",  "17 characters" },
        { "ABCDEFGHIJKLMNOP",   "16 characters: the device would keep 15" },
        { "\xc3\xa9tude 123456789",  "15 characters but 16 bytes" },
    };
    // clang-format on

    for (const auto& r : refused)
    {
        const auto name = juce::String::fromUTF8 (r.name);
        EXPECT_FALSE (w9->setProperty ("DeviceName", name)) << r.why;
        EXPECT_TRUE (w9->whyRefused ("DeviceName", name).contains ("at most 15")) << r.why;
    }

    EXPECT_EQ (valueOf (*w9, "DeviceName"), "Old");
    EXPECT_FALSE (w9->setProperty ("IPAddress", "1.2.3.4"));
    EXPECT_FALSE (w9->setProperty ("Location", "x"));
    EXPECT_TRUE (w9->whyRefused ("Location", "x").isNotEmpty());
    EXPECT_EQ (requestCount (d), 0);

    EXPECT_TRUE (w9->whyRefused ("DeviceName", "ABCDEFGHIJKLMNO").isEmpty());
    EXPECT_TRUE (w9->setProperty ("DeviceName", "ABCDEFGHIJKLMNO"));   // 15 characters
    EXPECT_EQ (valueOf (*w9, "DeviceName"), "ABCDEFGHIJKLMNO");
    ASSERT_TRUE (awaitRequests (d, 1));

    const auto frame = framesOf (d).at (0);
    EXPECT_EQ (frame[8], 0x24);
    EXPECT_EQ (std::string (frame.begin() + 13, frame.begin() + 29), std::string ("ABCDEFGHIJKLMNO") + '\0');
    EXPECT_EQ (frame[29], 0);   // selector 0: the device name
    EXPECT_EQ (onDevice (d, [] (devsim::SimulatedDevice& s) { return s.getName(); }), "ABCDEFGHIJKLMNO");
}

TEST_F (W9, NameWriteReachesTheDeviceWhetherOrNotItsListWasRead)
{
    // clang-format off
    struct Case { const char* what; bool readFirst; const char* name; };
    const Case cases[] = {
        { "list read",                     true,  "Studio North" },
        { "first information read failed", false, "Studio South" },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        const auto d = addW9 ("w9,name=Old");
        auto w9 = connectW9 (d);
        ASSERT_TRUE (w9->isConnected()) << c.what;

        if (c.readFirst)
            ASSERT_TRUE (w9->readInformation()) << c.what;
        else
            ASSERT_TRUE (w9->getProperties().isEmpty()) << c.what;

        clearRecords (d);

        EXPECT_TRUE (w9->setProperty ("DeviceName", c.name)) << c.what;
        ASSERT_TRUE (awaitRequests (d, 1)) << c.what;
        EXPECT_EQ (framesOf (d).at (0)[8], 0x24) << c.what;
        EXPECT_EQ (onDevice (d, [] (devsim::SimulatedDevice& s) { return s.getName(); }), std::string (c.name)) << c.what;
        EXPECT_EQ (valueOf (*w9, "DeviceName"), c.readFirst ? juce::String (c.name) : "<missing>") << c.what;
    }
}

TEST_F (W9, FailedNameWriteKeepsTheOldValueLocally)
{
    const auto d = addW9 ("w9,name=Old");
    auto w9 = connectW9 (d);
    ASSERT_TRUE (w9->readInformation());

    w9->disconnect();
    EXPECT_FALSE (w9->setProperty ("DeviceName", "New"));
    EXPECT_EQ (valueOf (*w9, "DeviceName"), "Old");
}

TEST_F (W9, ParametersBlocksAndNames)
{
    const auto d = addW9();
    auto w9 = connectW9 (d);

    EXPECT_TRUE (w9->writeParameter (5, 72.0f));
    float value = 0.0f;
    EXPECT_TRUE (w9->readParameter (5, value));
    EXPECT_EQ (value, 72.0f);

    juce::uint8 block[32];

    for (int index = 0; index < 2; ++index)
    {
        ASSERT_TRUE (w9->readParameterBlock (index, block));

        for (int n = 0; n < 8; ++n)
        {
            const auto level = W9Device::blockValue (block, n);
            EXPECT_GE (level, 0.0f);
            EXPECT_LE (level, 1.0f);
        }
    }

    EXPECT_TRUE (w9->writeName ("Morning News", 3));
    juce::uint8 name[16];
    ASSERT_TRUE (w9->readName (3, name));
    EXPECT_EQ (DeviceText::decode (name, 16), "Morning News");
    ASSERT_TRUE (w9->readName (8, name));
    EXPECT_EQ (DeviceText::decode (name, 16), "Preset 8");
    EXPECT_EQ (violations (d), 0);
}

TEST_F (W9, PresetStoreAndRecall)
{
    const auto d = addW9();
    auto w9 = connectW9 (d);

    ASSERT_TRUE (w9->writeParameter (2, 3.5f));
    ASSERT_TRUE (w9->writeParameter (769, 4.0f));   // store as preset 4
    ASSERT_TRUE (w9->writeParameter (2, -1.0f));
    ASSERT_TRUE (w9->writeParameter (768, 4.0f));   // recall preset 4

    float value = 0.0f;
    ASSERT_TRUE (w9->readParameter (2, value));
    EXPECT_EQ (value, 3.5f);
}

TEST_F (W9, DisconnectedOperationsFailAtOnceWithTheirFailureOutputs)
{
    const auto d = addW9();
    auto w9 = connectW9 (d);
    w9->disconnect();

    float value = 3.0f;
    juce::uint8 block[32];
    std::fill (std::begin (block), std::end (block), (juce::uint8) 7);

    EXPECT_FALSE (w9->readParameter (1292, value));
    EXPECT_EQ (value, 0.0f);
    EXPECT_FALSE (w9->readParameterBlock (0, block));
    EXPECT_EQ (std::count (std::begin (block), std::end (block), 0), 32);
    EXPECT_FALSE (w9->writeParameter (5, 1.0f));
    EXPECT_FALSE (w9->readStatus());
    EXPECT_FALSE (w9->pollStatus());
    EXPECT_FALSE (w9->setUpdateMode (true));
    EXPECT_EQ (requestCount (d), 0);
}

TEST_F (W9, UpdateModeRoundTripThroughARestart)
{
    const auto d = addW9 ("w9,restart=200");
    auto w9 = connectW9 (d);
    ASSERT_TRUE (w9->readStatus());
    ASSERT_FALSE (w9->isInUpdateMode);

    // The device drops the connection while it restarts, then comes back (bounded wait).
    const auto restartsAndComesBack = [&w9] (bool intoUpdateMode) {
        if (! w9->setUpdateMode (intoUpdateMode) || w9->readStatus() || w9->isConnected())
            return false;

        for (int attempt = 0; attempt < 50; ++attempt)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (20));

            if (w9->connect() && w9->readStatus())
                return true;
        }

        return false;
    };

    ASSERT_TRUE (restartsAndComesBack (true));
    EXPECT_TRUE (w9->isInUpdateMode);

    // One firmware block: header, then 128 chunks; the device checks the CRC.
    std::vector<juce::uint8> block (4096);

    for (size_t i = 0; i < block.size(); ++i)
        block[i] = (juce::uint8) (i * 7);

    ASSERT_TRUE (w9->sendFirmwareBlockHeader (0, 95, crc32 (block.data(), block.size())));

    for (int chunk = 0; chunk < 128; ++chunk)
        ASSERT_TRUE (w9->sendFirmwareChunk (chunk, block.data() + 32 * chunk));

    EXPECT_EQ (simulator.command ("firmware 0"), "ok blocks=1 bad=0 chunks=128");
    EXPECT_EQ (violations (d), 0);

    ASSERT_TRUE (restartsAndComesBack (false));
    EXPECT_FALSE (w9->isInUpdateMode);
}
