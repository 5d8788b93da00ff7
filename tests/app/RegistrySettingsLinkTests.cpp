#include "app/RegistrySettingsLink.h"
#include "registry/DeviceTree.h"
#include "support/FakeDevice.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using namespace DeviceIds;

namespace
{
/** The registry with the program's settings, put together as the main window does. */
struct RegistrySettingsLinkTest : public ::testing::Test
{
    zvktest::ScopedConfigFolder config;
    zvktest::FakeDialogs dialogs;
    std::unique_ptr<ZVKApplicationProperties> settings;
    std::unique_ptr<DeviceTree> registry;
    std::unique_ptr<RegistrySettingsLink> link;

    void TearDown() override
    {
        link.reset();
        registry.reset();
        settings.reset();
    }

    void storeBroadcastSetting (bool on)
    {
        config.programFolder().createDirectory();
        ZVKApplicationProperties::settingsFile().replaceWithText (
            juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"Do UDP Broadcast\" val=\"") + (on ? "1" : "0") + "\"/></PROPERTIES>\n");
    }

    void start()
    {
        settings = std::make_unique<ZVKApplicationProperties>();
        DeviceTree::Options o;
        o.broadcastAddress = "127.0.0.1";
        o.discoveryPort = 0;
        o.devicePort = 1;
        o.settings = RegistrySettingsLink::valuesOf (settings->getTree());
        registry = std::make_unique<DeviceTree> (dialogs, o);
        link = std::make_unique<RegistrySettingsLink> (*settings, *registry);
    }

    juce::ValueTree tree() { return settings->getTree(); }
};
}

//==============================================================================
TEST_F (RegistrySettingsLinkTest, TheRegistryStartsWithTheStoredBroadcastSettingAndFollowsItsChanges)
{
    for (bool stored : { true, false })
    {
        SCOPED_TRACE (stored);
        TearDown();
        storeBroadcastSetting (stored);
        start();
        EXPECT_EQ (registry->isBroadcastEnabled(), stored);

        for (bool on : { ! stored, stored, false, true })
        {
            tree().setProperty (DoUDPBroadcast, on, nullptr);
            EXPECT_EQ (registry->isBroadcastEnabled(), on);
        }
    }
}

TEST_F (RegistrySettingsLinkTest, ResetIsAskedOnceActedOnAsAnsweredAndNeverStored)
{
    const struct
    {
        bool yesPlease;
        int devicesLeft;
    } cases[] = { { false, 1 }, { true, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.yesPlease);
        TearDown();
        dialogs.shown.clear();
        start();
        registry->addDevice (new zvktest::FakeDevice ("W9", "00-00-00-00-00-21"));
        dialogs.twoButtonAnswers = { c.yesPlease };

        tree().setProperty (ResetDeviceTree, true, nullptr);

        ASSERT_EQ (dialogs.count ("question"), 1);
        EXPECT_EQ (dialogs.shown.back().message, "This will clear all known devices - Are you sure?");
        EXPECT_FALSE (tree().hasProperty (ResetDeviceTree));
        EXPECT_EQ (registry->getRegistryTree().getNumChildren(), c.devicesLeft);

        // Set false, it asks nothing and is not kept either.
        tree().setProperty (ResetDeviceTree, false, nullptr);
        EXPECT_EQ (dialogs.count ("question"), 1);
        EXPECT_FALSE (tree().hasProperty (ResetDeviceTree));

        settings->saveIfNeeded();
        zvktest::pumpFor (1300);
        EXPECT_FALSE (ZVKApplicationProperties::settingsFile().loadFileAsString().contains ("Reset Device Tree"));
    }
}
