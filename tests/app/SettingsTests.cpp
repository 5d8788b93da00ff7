#include "app/ZVKApplicationProperties.h"
#include "registry/DeviceIds.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using namespace DeviceIds;

namespace
{
struct SettingsTest : public ::testing::Test
{
    zvktest::ScopedConfigFolder config;
    juce::File file() const { return config.programFolder().getChildFile ("ZVK Remote.settings"); }

    juce::String storedValue (const juce::String& key) const
    {
        if (auto xml = juce::parseXML (file()))
            for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
                if (e->getStringAttribute ("name") == key)
                    return e->getStringAttribute ("val");

        return "<absent>";
    }

    void writeSettings (const juce::String& body) const
    {
        config.programFolder().createDirectory();
        file().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + body + "</PROPERTIES>\n");
    }
};
}

TEST_F (SettingsTest, FirstStartWritesTheFileAtOnceWithBroadcastOn)
{
    ZVKApplicationProperties settings;

    EXPECT_EQ (ZVKApplicationProperties::settingsFile(), file());
    ASSERT_TRUE (file().existsAsFile());
    EXPECT_EQ (storedValue ("Do UDP Broadcast"), "1");
    EXPECT_TRUE ((bool) settings.getTree()[DoUDPBroadcast]);
    EXPECT_EQ (settings.getTree().getType().toString(), "PropTree");
}

TEST_F (SettingsTest, StoredValuesAreReadAsOneOrNot)
{
    // clang-format off
    struct Case { const char* broadcast; bool expectedBroadcast; const char* other; bool expectedOther; };
    const Case cases[] = {
        { "0", false, "1", true },
        { "1", true,  "2", false },
        { "7", true,  "yes", false },   // "Do UDP Broadcast" is read as a bool and written back as "1"
    };
    // clang-format on

    for (const auto& c : cases)
    {
        writeSettings (juce::String ("<VALUE name=\"Do UDP Broadcast\" val=\"") + c.broadcast + "\"/>" + "<VALUE name=\"Other\" val=\"" + c.other + "\"/>");

        ZVKApplicationProperties settings;
        EXPECT_EQ ((bool) settings.getTree()[DoUDPBroadcast], c.expectedBroadcast) << c.broadcast;
        EXPECT_EQ ((bool) settings.getTree()["Other"], c.expectedOther) << c.other;
        EXPECT_EQ (storedValue ("Do UDP Broadcast"), c.expectedBroadcast ? "1" : "0");
    }
}

TEST_F (SettingsTest, BroadcastOffSurvivesRestartsAndResetIsNeverStored)
{
    {
        ZVKApplicationProperties settings;
        settings.getTree().setProperty (DoUDPBroadcast, false, nullptr);
        settings.getTree().setProperty (ResetDeviceTree, true, nullptr);
        settings.saveIfNeeded();
    }

    EXPECT_EQ (storedValue ("Do UDP Broadcast"), "0");
    EXPECT_EQ (storedValue ("Reset Device Tree"), "<absent>");

    ZVKApplicationProperties again;
    EXPECT_FALSE ((bool) again.getTree()[DoUDPBroadcast]);
}

TEST_F (SettingsTest, ChangesAreWrittenAboutASecondLater)
{
    ZVKApplicationProperties settings;
    settings.getTree().setProperty (DoUDPBroadcast, false, nullptr);

    EXPECT_EQ (storedValue ("Do UDP Broadcast"), "1");
    EXPECT_TRUE (zvktest::pumpUntil ([&] { return storedValue ("Do UDP Broadcast") == "0"; }, 3000));
}

TEST_F (SettingsTest, UnreadableSettingsFileIsKeptAside)
{
    config.programFolder().createDirectory();
    file().replaceWithText ("<PROPERTIES><VALUE name=\"Do UDP");

    ZVKApplicationProperties settings;
    EXPECT_TRUE (settings.getUnreadableFileKept().existsAsFile());
    EXPECT_EQ (settings.getUnreadableFileKept().loadFileAsString(), "<PROPERTIES><VALUE name=\"Do UDP");
    EXPECT_EQ (storedValue ("Do UDP Broadcast"), "1");
}
