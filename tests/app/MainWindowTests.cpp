#include "app/MainContentComponent.h"
#include "app/ZVKRemoteApplication.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using namespace DeviceIds;

namespace
{
struct MainWindowTest : public ::testing::Test
{
    zvktest::ScopedConfigFolder config;

    /** Writes a known-device file whose root carries the given attributes. */
    void storeRoot (const juce::String& rootAttributes)
    {
        config.programFolder().createDirectory();
        config.programFolder().getChildFile ("ZVKRemote.xml").replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Devices " + rootAttributes + "/>\n");
    }

    static juce::String storedBounds (ZVKRemoteApplication::MainWindow& window)
    {
        return window.getMainContent()->getDeviceTree().getRegistryTree()[WindowPosition_RO].toString();
    }
};
}

//==============================================================================
TEST_F (MainWindowTest, OpensAtTheStoredBoundsOrTheDefaultWhenTheyAreEmpty)
{
    // clang-format off
    struct Case { const char* what; const char* root; const char* expected; };
    const Case cases[] = {
        { "no known-device file",       nullptr,                                   "100 100 800 600" },
        { "no stored bounds",           "",                                        "100 100 800 600" },
        { "stored empty rectangle",     "WindowPosition_RO=\"0 0 0 0\"",          "100 100 800 600" },
        { "stored position, no size",   "WindowPosition_RO=\"10 20 0 0\"",        "100 100 800 600" },
        { "stored negative width",      "WindowPosition_RO=\"10 20 -5 300\"",     "100 100 800 600" },
        { "stored text, no numbers",    "WindowPosition_RO=\"left top\"",         "100 100 800 600" },
        { "stored empty text",          "WindowPosition_RO=\"\"",                 "100 100 800 600" },
        { "stored bounds",              "WindowPosition_RO=\"210 160 640 480\"",  "210 160 640 480" },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        config.programFolder().deleteRecursively();

        if (c.root != nullptr)
            storeRoot (c.root);

        ZVKRemoteApplication::MainWindow window ("ZVK Remote");

        EXPECT_EQ (window.getBounds(), juce::Rectangle<int>::fromString (c.expected));
        EXPECT_EQ (storedBounds (window), c.expected);
    }
}
