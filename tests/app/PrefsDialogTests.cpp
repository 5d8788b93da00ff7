#include "app/GuiTestHelpers.h"
#include "app/PrefsDialog.h"
#include "app/RegistrySettingsLink.h"
#include "registry/DeviceTree.h"
#include "support/FakeDevice.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using namespace DeviceIds;

namespace
{
struct PrefsDialogTest : public ::testing::Test
{
    zvktest::ScopedConfigFolder config;
    zvktest::FakeDialogs dialogs;
    ZVKApplicationProperties properties;
    DeviceTree registry { dialogs };
    RegistrySettingsLink link { properties, registry };
    juce::ValueTree settings = properties.getTree();
};

void collectRows (juce::Component& c, juce::Array<juce::BooleanPropertyComponent*>& rows)
{
    for (auto* child : c.getChildren())
    {
        if (auto* b = dynamic_cast<juce::BooleanPropertyComponent*> (child))
            rows.add (b);
        else
            collectRows (*child, rows);
    }
}

juce::BooleanPropertyComponent* row (PrefsDialog& dialog, int index)
{
    juce::Array<juce::BooleanPropertyComponent*> rows;
    collectRows (dialog.getPanel(), rows);
    return rows[index];
}

/** Clicks the switch of a row, as the user does. */
void click (juce::BooleanPropertyComponent& r)
{
    for (auto* child : r.getChildren())
        if (auto* toggle = dynamic_cast<juce::ToggleButton*> (child))
            toggle->triggerClick();

    zvktest::pumpFor (20);
}
}

TEST_F (PrefsDialogTest, ShowsOneSwitchPerSettingAndLaysOutItsButtons)
{
    PrefsDialog dialog (settings);

    EXPECT_EQ (dialog.getName(), "PrefsDialog");
    EXPECT_EQ (dialog.getWidth(), 400);
    EXPECT_EQ (dialog.getHeight(), 200);
    EXPECT_EQ (dialog.getPanel().getBounds(), juce::Rectangle<int> (0, 0, 400, 160));
    EXPECT_EQ (dialog.getCloseButton().getBounds(), juce::Rectangle<int> (320, 170, 60, 24));
    EXPECT_EQ (dialog.getResetButton().getBounds(), juce::Rectangle<int> (20, 170, 100, 24));
    EXPECT_EQ (dialog.getResetButton().findColour (juce::TextButton::textColourOffId), juce::Colour (0xffff0000));
    EXPECT_EQ (dialog.getResetButton().findColour (juce::TextButton::textColourOnId), juce::Colour (0xffff0000));
    EXPECT_EQ (dialog.getCloseButton().findColour (juce::TextButton::buttonColourId), juce::Colour (0xffffffff));

    auto* first = row (dialog, 0);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getName(), "Do UDP Broadcast");
    EXPECT_EQ (first->getPreferredHeight(), 24);
    auto* second = row (dialog, 1);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->getName(), "Serve Metrics");
    EXPECT_EQ (second->getPreferredHeight(), 24);
    auto* third = row (dialog, 2);
    ASSERT_NE (third, nullptr);
    EXPECT_EQ (third->getName(), "Desktop Notifications");
    EXPECT_EQ (row (dialog, 3), nullptr);
    zvktest::saveScreenshot (dialog.createComponentSnapshot (dialog.getLocalBounds()), "prefs_dialog");
}

TEST_F (PrefsDialogTest, TheSwitchWritesTheSettingAndTheRegistryFollows)
{
    PrefsDialog dialog (settings);
    ASSERT_TRUE (registry.isBroadcastEnabled());

    auto* broadcast = row (dialog, 0);
    ASSERT_NE (broadcast, nullptr);
    click (*broadcast);

    EXPECT_FALSE ((bool) settings[DoUDPBroadcast]);
    EXPECT_FALSE (registry.isBroadcastEnabled());

    click (*broadcast);
    EXPECT_TRUE ((bool) settings[DoUDPBroadcast]);
    EXPECT_TRUE (registry.isBroadcastEnabled());
}

TEST_F (PrefsDialogTest, ResetDevicesAsksAndForgetsTheDevicesOnlyOnYesPlease)
{
    const struct
    {
        bool yesPlease;
        int devicesLeft;
    } cases[] = { { false, 1 }, { true, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.yesPlease ? "Yes please" : "No thanks");
        dialogs.shown.clear();
        registry.addDevice (new zvktest::FakeDevice ("Browser", "00-1A-2B-3C-4D-5E"));
        PrefsDialog dialog (settings);

        dialogs.twoButtonAnswers.push_back (c.yesPlease);
        dialog.getResetButton().triggerClick();
        ASSERT_TRUE (zvktest::pumpUntil ([&] { return dialogs.count ("question") == 1; }, 2000));

        EXPECT_EQ (dialogs.shown.back().buttons, juce::StringArray ("Yes please", "No thanks"));
        EXPECT_EQ (registry.getRegistryTree().getNumChildren(), c.devicesLeft);
        EXPECT_FALSE (settings.hasProperty (ResetDeviceTree));

        properties.saveIfNeeded();
        EXPECT_FALSE (ZVKApplicationProperties::settingsFile().loadFileAsString().contains ("Reset Device Tree"));
    }
}

TEST_F (PrefsDialogTest, CloseEndsTheDialogWithOne)
{
    auto* dialog = new PrefsDialog (settings);
    const auto result = zvktest::launchDialog (dialog, "ZVK Remote Prefs");

    dialog->getCloseButton().triggerClick();
    EXPECT_TRUE (zvktest::pumpUntil ([&] { return *result != -1; }, 2000));
    EXPECT_EQ (*result, 1);
}
