#include "SimFixture.h"

using namespace zvktest;

namespace
{
std::vector<std::pair<juce::String, juce::String>> entriesOf (const ZVKDevice& device)
{
    std::vector<std::pair<juce::String, juce::String>> list;

    for (auto* p : device.getProperties())
        list.push_back ({ p->name, p->value });

    return list;
}
}

class Browser : public SimFixture
{};

TEST_F (Browser, PropertyListComesFromTheDeviceWithLineFeedsRemoved)
{
    const auto d = addBrowser ("browser,name=Box 1,location=Rack 4,mac=00-1C-5A-0A-0B-0C");
    simulator.withDevice (d, [] (devsim::SimulatedDevice& s) { s.setPropertyValue ("Location", "Rack\n4\nrow B"); });

    auto device = connectBrowser (d);
    ASSERT_TRUE (device->readInformation());

    // clang-format off
    const std::vector<std::pair<juce::String, juce::String>> expected =
    {
        { "DeviceName", "Box 1" }, { "DeviceModel", "NQP4" }, { "DeviceType", "Audio Monitor" },
        { "Location", "Rack4row B" }, { "Contact", "Engineering" },
        { "IPAddress", "127.0.0.1" }, { "MacAddress", "00-1C-5A-0A-0B-0C" },
    };
    // clang-format on

    EXPECT_EQ (entriesOf (*device), expected);
    EXPECT_TRUE (device->getProperties()[0]->editable);
    EXPECT_FALSE (device->getProperties()[1]->editable);
    EXPECT_TRUE (device->getProperties()[3]->editable);
    EXPECT_FALSE (device->getProperties()[6]->editable);
    EXPECT_EQ (device->getTypeName(), "Browser");
    EXPECT_EQ (violations (d), 0);
}

TEST_F (Browser, NoPropertiesGivesJustTheAddresses)
{
    const auto d = addBrowser ("browser,props=none,mac=00-1C-5A-0A-0B-0D");
    auto device = connectBrowser (d);

    ASSERT_TRUE (device->readInformation());
    EXPECT_EQ (entriesOf (*device), (std::vector<std::pair<juce::String, juce::String>> { { "IPAddress", "127.0.0.1" }, { "MacAddress", "00-1C-5A-0A-0B-0D" } }));
}

TEST_F (Browser, FailedPropertyReadKeepsWhatWasReadAndTheAddresses)
{
    // Status, name, three network parameters and the count take six exchanges; the first
    // descriptor and value two more; the connection closes after the second descriptor.
    const auto d = addBrowser ("browser,fault=close-after:9");
    auto device = connectBrowser (d);

    EXPECT_FALSE (device->readInformation());
    const auto entries = entriesOf (*device);
    ASSERT_EQ (entries.size(), 3u);
    EXPECT_EQ (entries[0].first, "DeviceName");
    EXPECT_EQ (entries[1].first, "IPAddress");
    EXPECT_EQ (entries[2].first, "MacAddress");
}

TEST_F (Browser, DeviceTextsThatAreNotUtf8AreReadSafely)
{
    const auto d = addBrowser ("browser,props=none");
    simulator.withDevice (d, [] (devsim::SimulatedDevice& s) {
        s.properties.push_back ({ std::string ("Gr\xFC\x01n"), std::string (40, 'v'), true });   // value longer than the field
        s.properties.push_back ({ std::string (32, 'N'), std::string ("\xE2\x82\xAC 5"), false });   // unterminated name
    });

    auto device = connectBrowser (d);
    ASSERT_TRUE (device->readInformation());

    const auto entries = entriesOf (*device);
    ASSERT_EQ (entries.size(), 4u);
    EXPECT_EQ (entries[0].first, juce::String::charToString (0x47) + "r" + juce::String::charToString (0xFC) + "n");
    EXPECT_EQ (entries[0].second, juce::String::repeatedString ("v", 32));
    EXPECT_EQ (entries[1].first, juce::String::repeatedString ("N", 32));
    EXPECT_EQ (entries[1].second, juce::String::charToString (0x20AC) + " 5");
}

TEST_F (Browser, SetPropertyWritesTheDeviceThenTheList)
{
    const auto d = addBrowser();
    auto device = connectBrowser (d);
    ASSERT_TRUE (device->readInformation());
    clearRecords (d);

    EXPECT_TRUE (device->setProperty ("Location", "Studio 4"));
    EXPECT_EQ (device->getProperties()[3]->value, "Studio 4");
    ASSERT_TRUE (awaitRequests (d, 1));

    const auto frame = framesOf (d).at (0);
    EXPECT_EQ (frame[8], 0x2E);
    EXPECT_EQ (frame[9], 3);   // its position in the list
    EXPECT_EQ (frame[7], 8);
    EXPECT_EQ (onDevice (d, [] (devsim::SimulatedDevice& s) { return s.getPropertyValue ("Location"); }), "Studio 4");

    // Not editable, or unknown: refused without traffic.
    EXPECT_FALSE (device->setProperty ("DeviceModel", "X"));
    EXPECT_FALSE (device->setProperty ("IPAddress", "1.2.3.4"));
    EXPECT_FALSE (device->setProperty ("Nothing", "x"));
    EXPECT_EQ (requestCount (d), 1);
    EXPECT_EQ (violations (d), 0);
}

TEST_F (Browser, ValueLongerThanAFrameCarriesIsRefusedWithoutSending)
{
    const auto d = addBrowser();
    auto device = connectBrowser (d);
    ASSERT_TRUE (device->readInformation());
    clearRecords (d);

    const auto tooLong = juce::String::repeatedString ("x", 51);
    EXPECT_FALSE (device->setProperty ("Location", tooLong));
    EXPECT_EQ (device->getProperties()[3]->value, "Rack 1");

    // 26 two-byte letters: 26 characters but 52 bytes.
    const auto wide = juce::String::repeatedString (juce::String::charToString (0xE9), 26);
    EXPECT_FALSE (device->setProperty ("Location", wide));
    EXPECT_FALSE (device->writeConfigurationLine (tooLong.toStdString()));

    EXPECT_TRUE (device->isConnected());
    EXPECT_TRUE (device->readStatus());
    EXPECT_EQ (requestCount (d), 1);
}

TEST_F (Browser, FailedWriteLeavesTheListAlone)
{
    const auto d = addBrowser();
    auto device = connectBrowser (d);
    ASSERT_TRUE (device->readInformation());

    device->disconnect();
    EXPECT_FALSE (device->setProperty ("Location", "Elsewhere"));
    EXPECT_EQ (device->getProperties()[3]->value, "Rack 1");
}

TEST_F (Browser, PollIsTheStatusRead)
{
    const auto d = addBrowser ("browser,update=1");
    auto device = connectBrowser (d);

    EXPECT_TRUE (device->pollStatus());
    EXPECT_TRUE (device->isInUpdateMode);

    device->isUpdating = true;
    EXPECT_TRUE (device->pollStatus());
    EXPECT_EQ (requestCount (d), 1);

    device->isUpdating = false;
    setFaults (d, "short:10");
    EXPECT_FALSE (device->pollStatus());
}

TEST_F (Browser, ConfigurationLinesRoundTrip)
{
    const auto d = addBrowser();
    auto device = connectBrowser (d);

    std::vector<std::string> lines;
    std::string text;
    bool more = true;

    for (bool first = true; more; first = false)
    {
        ASSERT_TRUE (device->readConfigurationLine (first, text, more));
        lines.push_back (text);
        ASSERT_LT (lines.size(), 100u);
    }

    ASSERT_GE (lines.size(), 2u);
    EXPECT_EQ (lines[0], "# NQP4 Configuration File\n");

    const std::vector<std::string> written { "# NQP4 Configuration File\n", "Name=New\n", "Gain=-3.0\n" };

    for (auto& line : written)
        ASSERT_TRUE (device->writeConfigurationLine (line));

    lines.clear();
    more = true;

    for (bool first = true; more; first = false)
    {
        ASSERT_TRUE (device->readConfigurationLine (first, text, more));
        lines.push_back (text);
    }

    EXPECT_EQ (lines, written);
    EXPECT_EQ (violations (d), 0);
}

TEST_F (Browser, FlashInformationOfEachMode)
{
    for (int mode = 1; mode <= 3; ++mode)
    {
        const auto d = addBrowser ("browser,flashmode=" + std::to_string (mode) + ",copy=" + std::to_string (mode == 3 ? 1 : 0));
        auto device = connectBrowser (d);

        juce::uint32 words[4] = {};
        ASSERT_TRUE (device->readFlashInformation (words));
        EXPECT_EQ (words[2], (juce::uint32) mode);
        EXPECT_EQ (words[1], mode == 3 ? 1u : 0u);
        EXPECT_EQ (words[3], 0x400000u);
    }
}

TEST_F (Browser, FlashProgrammingClearsBitsOnlyUntilErased)
{
    const auto d = addBrowser();
    auto device = connectBrowser (d);

    const juce::uint8 first[4] = { 0x0F, 0xF0, 0x00, 0xFF };
    const juce::uint8 second[4] = { 0xFF, 0xFF, 0xFF, 0x0F };
    juce::uint8 readBack[4] = {};

    ASSERT_TRUE (device->setFlashAddress (0x400100));
    ASSERT_TRUE (device->writeFlashData (first, 4));
    ASSERT_TRUE (device->setFlashAddress (0x400100));
    ASSERT_TRUE (device->writeFlashData (second, 4));
    ASSERT_TRUE (device->setFlashAddress (0x400100));
    ASSERT_TRUE (device->readFlashData (readBack, 4));
    EXPECT_EQ (std::vector<juce::uint8> (readBack, readBack + 4), (std::vector<juce::uint8> { 0x0F, 0xF0, 0x00, 0x0F }));

    ASSERT_TRUE (device->eraseSector (0x400100 / 262144));
    ASSERT_TRUE (device->setFlashAddress (0x400100));
    ASSERT_TRUE (device->readFlashData (readBack, 4));
    EXPECT_EQ (std::vector<juce::uint8> (readBack, readBack + 4), (std::vector<juce::uint8> (4, 0xFF)));

    EXPECT_FALSE (device->writeFlashData (first, 0));
    EXPECT_FALSE (device->readFlashData (readBack, 33));
    EXPECT_EQ (violations (d), 0);
}
