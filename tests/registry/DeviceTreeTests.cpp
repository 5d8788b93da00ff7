#include "registry/DeviceTree.h"
#include "view/DeviceDisplay.h"
#include "registry/DevicePropertyEdits.h"
#include "registry/TreeFiles.h"
#include "support/FakeDevice.h"
#include "support/TestHelpers.h"
#include "update/UpdateFlows.h"

#include <gtest/gtest.h>

using namespace DeviceIds;
using zvktest::FakeDevice;

namespace
{
struct DeviceTreeTest : public ::testing::Test
{
    zvktest::ScopedConfigFolder config;
    zvktest::FakeDialogs dialogs;

    juce::File knownDevices() const { return config.programFolder().getChildFile ("ZVKRemote.xml"); }

    std::unique_ptr<juce::XmlElement> storedXml() const { return juce::parseXML (knownDevices()); }

    juce::XmlElement* storedDevice (juce::XmlElement& root, const juce::String& mac) const
    {
        for (auto* e : root.getChildIterator())
            if (e->getStringAttribute ("MacAddress") == mac)
                return e;

        return nullptr;
    }

    static juce::StringArray attributeNames (const juce::XmlElement& e)
    {
        juce::StringArray names;

        for (int i = 0; i < e.getNumAttributes(); ++i)
            names.add (e.getAttributeName (i));

        return names;
    }

    /** Waits (bounded) for the writes of edits to reach their devices, and for the box. */
    static void waitForWrites (DeviceTree& tree)
    {
        EXPECT_TRUE (zvktest::pumpUntil ([&] { return tree.getPropertyEdits().getNumWritesInHand() == 0; }, 5000));
        zvktest::pumpFor (30);
    }
};
}

//==============================================================================
TEST_F (DeviceTreeTest, FirstStartHasDefaultRootAndWritesNoDeviceFile)
{
    DeviceTree tree (dialogs);

    EXPECT_EQ (tree.getRegistryTree().getType(), Devices);
    EXPECT_EQ (tree.getRegistryTree()[WindowPosition_RO].toString(), "100 100 800 600");
    EXPECT_EQ (tree.getRegistryTree().getNumChildren(), 0);

    zvktest::pumpFor (700);
    EXPECT_FALSE (knownDevices().exists());
}

TEST_F (DeviceTreeTest, FirstSeenW9IsStoredWithPropertyListOrderThenDefaults)
{
    {
        DeviceTree tree (dialogs);
        tree.addDevice (new FakeDevice ("W9", "00-1A-2B-3C-4D-5E"));
        ASSERT_TRUE (knownDevices().existsAsFile());
    }

    auto xml = storedXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("Devices"));
    EXPECT_EQ (xml->getStringAttribute ("WindowPosition_RO"), "100 100 800 600");
    ASSERT_EQ (xml->getNumChildElements(), 1);

    auto* w9 = xml->getChildElement (0);
    EXPECT_TRUE (w9->hasTagName ("W9"));
    EXPECT_EQ (attributeNames (*w9).joinIntoString (" "),
               "DeviceName DeviceModel DeviceType HardwareVersion FirmwareVersion IPAddress MacAddress LastSeen "
               "DeviceOpen_RO WindowPosition_RO DeviceInUpdateMode_RO Online_RO");
    EXPECT_EQ (w9->getStringAttribute ("DeviceOpen_RO"), "0");
    EXPECT_EQ (w9->getStringAttribute ("WindowPosition_RO"), "30 30 750 500");
    EXPECT_EQ (w9->getStringAttribute ("Online_RO"), "0");   // stored offline at shut-down
}

TEST_F (DeviceTreeTest, KnownDeviceKeepsItsNodeOpenStateAndBoundsAcrossRestarts)
{
    {
        DeviceTree tree (dialogs);
        DeviceDisplay deviceDisplay (tree, dialogs);
        tree.addDevice (new FakeDevice ("Browser", "00-00-00-00-00-01"));
        auto node = deviceDisplay.findDisplayNode ("00-00-00-00-00-01");
        node.setProperty (WindowPosition_RO, "5 6 700 400", nullptr);
        node.setProperty (DeviceOpen_RO, true, nullptr);
    }

    DeviceTree tree (dialogs);
    auto node = tree.findDeviceNode ("00-00-00-00-00-01");
    ASSERT_TRUE (node.isValid());
    EXPECT_EQ (node[WindowPosition_RO].toString(), "5 6 700 400");
    EXPECT_EQ (node[Online_RO].toString(), "0");

    tree.addDevice (new FakeDevice ("Browser", "00-00-00-00-00-01"));
    EXPECT_EQ (tree.getRegistryTree().getNumChildren(), 1);
    node = tree.findDeviceNode ("00-00-00-00-00-01");
    EXPECT_EQ (node[WindowPosition_RO].toString(), "5 6 700 400");
    EXPECT_TRUE ((bool) node[DeviceOpen_RO]);
    EXPECT_TRUE ((bool) node[Online_RO]);
    EXPECT_TRUE ((bool) node[DeviceHasBrowserEditor_RO]);
}

TEST_F (DeviceTreeTest, AddingDeviceClearsStaleUpdateState)
{
    DeviceTree tree (dialogs);
    auto* device = new FakeDevice ("Browser", "00-00-00-00-00-02");
    tree.addDevice (device);

    auto node = tree.findDeviceNode ("00-00-00-00-00-02");
    node.setProperty (DeviceWantsUpdate_RO, true, nullptr);
    node.setProperty (DeviceUpdateComplete_RO, true, nullptr);
    node.setProperty (DeviceUpdateProgress_RO, 40, nullptr);

    tree.addDevice (device);   // the same object again must not be deleted
    node = tree.findDeviceNode ("00-00-00-00-00-02");
    EXPECT_FALSE (node.hasProperty (DeviceWantsUpdate_RO));
    EXPECT_FALSE (node.hasProperty (DeviceUpdateComplete_RO));
    EXPECT_FALSE (node.hasProperty (DeviceUpdateProgress_RO));
    EXPECT_EQ (tree.getDevice ("00-00-00-00-00-02"), device);
}

TEST_F (DeviceTreeTest, W9InUpdateModeShowsZeroProgressInDisplayTree)
{
    DeviceTree tree (dialogs);
    DeviceDisplay deviceDisplay (tree, dialogs);
    auto* device = new FakeDevice ("W9", "00-00-00-00-00-09");
    device->isInUpdateMode = true;
    tree.addDevice (device);

    auto display = deviceDisplay.findDisplayNode ("00-00-00-00-00-09");
    ASSERT_TRUE (display.isValid());
    EXPECT_EQ ((int) display[DeviceUpdateProgress_RO], 0);
    EXPECT_TRUE (display.hasProperty (DeviceUpdateProgress_RO));
    EXPECT_TRUE ((bool) tree.findDeviceNode ("00-00-00-00-00-09")[DeviceInUpdateMode_RO]);
}

//==============================================================================
TEST_F (DeviceTreeTest, SelectionIsNeitherMirroredNorSaved)
{
    DeviceTree tree (dialogs);
    DeviceDisplay deviceDisplay (tree, dialogs);
    tree.addDevice (new FakeDevice ("Browser", "00-00-00-00-00-03"));
    const int savesBefore = tree.getNumSaves();

    auto node = deviceDisplay.findDisplayNode ("00-00-00-00-00-03");
    node.setProperty (NodeSelected_RO, true, nullptr);
    zvktest::pumpFor (700);

    EXPECT_FALSE (tree.findDeviceNode ("00-00-00-00-00-03").hasProperty (NodeSelected_RO));
    EXPECT_EQ (tree.getNumSaves(), savesBefore);

    // A later write on the same selected node mirrors everything but the selection.
    node.setProperty (WindowPosition_RO, "1 2 300 200", nullptr);
    zvktest::pumpUntil ([&] { return tree.getNumSaves() > savesBefore; }, 2000);
    EXPECT_FALSE (tree.findDeviceNode ("00-00-00-00-00-03").hasProperty (NodeSelected_RO));
    EXPECT_FALSE (knownDevices().loadFileAsString().contains ("NodeSelected_RO"));
}

TEST_F (DeviceTreeTest, BurstOfChangesIsWrittenOnce)
{
    DeviceTree tree (dialogs);
    DeviceDisplay deviceDisplay (tree, dialogs);
    tree.addDevice (new FakeDevice ("Browser", "00-00-00-00-00-04"));
    const int savesBefore = tree.getNumSaves();

    auto node = deviceDisplay.findDisplayNode ("00-00-00-00-00-04");

    for (int i = 0; i < 20; ++i)
        node.setProperty (WindowPosition_RO, juce::String (i) + " 0 100 100", nullptr);

    EXPECT_EQ (tree.getNumSaves(), savesBefore);
    zvktest::pumpUntil ([&] { return tree.getNumSaves() > savesBefore; }, 2000);
    zvktest::pumpFor (700);
    EXPECT_EQ (tree.getNumSaves(), savesBefore + 1);

    auto xml = storedXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (storedDevice (*xml, "00-00-00-00-00-04")->getStringAttribute ("WindowPosition_RO"), "19 0 100 100");
}

TEST_F (DeviceTreeTest, EditablePropertiesAreForwardedToTheDevice)
{
    DeviceTree tree (dialogs);
    DeviceDisplay deviceDisplay (tree, dialogs);
    auto* browser = new FakeDevice ("Browser", "00-00-00-00-00-05");
    tree.addDevice (browser);
    ASSERT_TRUE (DeviceTree::editableProperties().contains (juce::Identifier ("Location")));

    deviceDisplay.findDisplayNode ("00-00-00-00-00-05").setProperty ("Location", "Rack 9", nullptr);
    waitForWrites (tree);

    EXPECT_EQ (browser->valueOf ("Location"), "Rack 9");
    EXPECT_EQ (tree.findDeviceNode ("00-00-00-00-00-05")["Location"].toString(), "Rack 9");

    // A property no device marked editable stays in the tree only.
    deviceDisplay.findDisplayNode ("00-00-00-00-00-05").setProperty (IPAddress, "10.9.9.9", nullptr);
    EXPECT_FALSE (browser->writes.joinIntoString (",").contains ("IPAddress"));
}

TEST_F (DeviceTreeTest, AnEditTheDeviceDoesNotTakeShowsTheStoredValueAgainAndSaysWhy)
{
    // clang-format off
    struct Case
    {
        const char* what; const char* type; const char* property; juce::String value;
        bool offline, failWrites, updating;
        const char* reason;   // empty: the device takes the value
    };
    const Case cases[] = {
        { "15-character W9 name",        "W9",      "DeviceName", "Fifteen chars!!",  false, false, false, "" },
        { "16-character W9 name",        "W9",      "DeviceName", "Sixteen chars!!!", false, false, false, "at most 15 characters" },
        { "18-character W9 name",        "W9",      "DeviceName", "Eighteen chars!!!!", false, false, false, "at most 15 characters" },
        { "15 with an accent: 16 bytes", "W9",      "DeviceName", juce::String::fromUTF8 ("Caf\xc3\xa9 Studio 123"), false, false, false, "at most 15 characters" },
        { "14 with an accent: 15 bytes", "W9",      "DeviceName", juce::String::fromUTF8 ("Caf\xc3\xa9 Studio 12"), false, false, false, "" },
        { "browser property",            "Browser", "Location",   "Rack 9",           false, false, false, "" },
        { "write not answered",          "Browser", "Location",   "Rack 9",           false, true,  false, "did not answer" },
        { "W9 name not answered",        "W9",      "DeviceName", "Studio B",         false, true,  false, "did not answer" },
        { "device offline",              "Browser", "Location",   "Rack 9",           true,  false, false, "offline" },
        { "firmware update running",     "Browser", "DeviceName", "Rack 9",           false, false, true,  "firmware is being updated" },
    };
    // clang-format on

    DeviceTree tree (dialogs);
    DeviceDisplay deviceDisplay (tree, dialogs);
    int host = 0x20;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        dialogs.shown.clear();

        const auto mac = juce::String::formatted ("00-00-00-00-00-%02X", host++);
        auto* device = new FakeDevice (c.type, mac);
        tree.addDevice (device);
        const juce::Identifier property (c.property);
        const auto stored = device->valueOf (c.property);

        if (c.offline)
            deviceDisplay.findDisplayNode (mac).setProperty (Online_RO, false, nullptr);

        device->failWrites = c.failWrites;
        device->isUpdating = c.updating;

        deviceDisplay.findDisplayNode (mac).setProperty (property, c.value, nullptr);
        waitForWrites (tree);
        device->isUpdating = false;

        const bool taken = juce::String (c.reason).isEmpty();
        const auto expected = taken ? c.value : stored;
        EXPECT_EQ (deviceDisplay.findDisplayNode (mac)[property].toString(), expected);
        EXPECT_EQ (tree.findDeviceNode (mac)[property].toString(), expected);
        EXPECT_EQ (device->valueOf (c.property), expected);

        if (taken)
        {
            EXPECT_TRUE (dialogs.shown.empty());
        }
        else
        {
            ASSERT_EQ (dialogs.shown.size(), 1u);
            EXPECT_EQ (dialogs.shown[0].title, "ZVK Remote");
            EXPECT_TRUE (dialogs.shown[0].message.contains (c.reason)) << dialogs.shown[0].message;
            EXPECT_TRUE (dialogs.shown[0].message.contains (c.value)) << dialogs.shown[0].message;
        }

        // Nothing is sent to a device that is offline or busy, or for a value it cannot keep.
        if (c.offline || c.updating || juce::String (c.reason).contains ("at most"))
        {
            EXPECT_TRUE (device->writes.isEmpty()) << device->writes.joinIntoString (",");
        }
    }

    // What is stored on disk is what the devices hold.
    const auto savesBefore = tree.getNumSaves();
    zvktest::pumpUntil ([&] { return tree.getNumSaves() > savesBefore; }, 2000);
    EXPECT_FALSE (knownDevices().loadFileAsString().contains ("Sixteen chars!!!"));
    EXPECT_TRUE (knownDevices().loadFileAsString().contains ("Fifteen chars!!"));
}

TEST_F (DeviceTreeTest, OfSeveralWritesOfOnePropertyTheLastOutcomeDecidesWhatTheTreeShows)
{
    // clang-format off
    const struct { const char* what; const char* edits; const char* failing; const char* shown; int boxes; } cases[] = {
        { "all taken",                   "Rack 2|Rack 3", "",       "Rack 3", 0 },
        { "the last fails",              "Rack 2|Rack 3", "Rack 3", "Rack 2", 1 },
        { "the first fails",             "Rack 2|Rack 3", "Rack 2", "Rack 3", 1 },
        { "both fail",                   "Rack 2|Rack 3", "Rack 2|Rack 3", "Rack 1", 1 },
        { "a taken one between failures", "Rack 2|Rack 3|Rack 4", "Rack 2|Rack 4", "Rack 3", 1 },
    };
    // clang-format on

    DeviceTree tree (dialogs);
    DeviceDisplay deviceDisplay (tree, dialogs);
    int host = 0x60;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        dialogs.shown.clear();

        const auto mac = juce::String::formatted ("00-00-00-00-00-%02X", host++);
        auto* device = new FakeDevice ("Browser", mac);
        device->failingValues = juce::StringArray::fromTokens (c.failing, "|", {});
        tree.addDevice (device);

        // The edits pile up behind a busy connection, as when the user types faster than
        // the device answers.
        {
            const auto busy = device->lockExchanges();

            for (const auto& value : juce::StringArray::fromTokens (c.edits, "|", {}))
                deviceDisplay.findDisplayNode (mac).setProperty ("Location", value, nullptr);
        }

        waitForWrites (tree);

        EXPECT_EQ (device->writes.joinIntoString (","), "Location=" + juce::StringArray::fromTokens (c.edits, "|", {}).joinIntoString (",Location="));
        EXPECT_EQ (deviceDisplay.findDisplayNode (mac)["Location"].toString(), c.shown);
        EXPECT_EQ (tree.findDeviceNode (mac)["Location"].toString(), c.shown);
        EXPECT_EQ (device->valueOf ("Location"), c.shown);
        ASSERT_EQ ((int) dialogs.shown.size(), c.boxes);

        for (const auto& value : juce::StringArray::fromTokens (c.failing, "|", {}))
            EXPECT_TRUE (dialogs.shown[0].message.contains (value)) << dialogs.shown[0].message;
    }
}

TEST_F (DeviceTreeTest, AnEditOfAKnownDeviceNotSeenThisRunIsPutBack)
{
    {
        DeviceTree tree (dialogs);
        tree.addDevice (new FakeDevice ("Browser", "00-00-00-00-00-31"));
    }

    DeviceTree tree (dialogs);
    DeviceDisplay deviceDisplay (tree, dialogs);
    deviceDisplay.rebuildDisplayTree();
    ASSERT_EQ (tree.getDevice ("00-00-00-00-00-31"), nullptr);
    auto node = deviceDisplay.findDisplayNode ("00-00-00-00-00-31");
    ASSERT_TRUE (node.isValid());

    node.setProperty (DeviceName, "Renamed", nullptr);
    zvktest::pumpFor (30);

    EXPECT_EQ (deviceDisplay.findDisplayNode ("00-00-00-00-00-31")[DeviceName].toString(), "Browser Box");
    EXPECT_EQ (tree.findDeviceNode ("00-00-00-00-00-31")[DeviceName].toString(), "Browser Box");
    ASSERT_EQ (dialogs.shown.size(), 1u);
    EXPECT_TRUE (dialogs.shown[0].message.contains ("offline"));
}

TEST_F (DeviceTreeTest, RequestPropertiesAreRemovedWhenActedOn)
{
    DeviceTree tree (dialogs, UpdateFlows::withUpdateFlows ({}));
    DeviceDisplay deviceDisplay (tree, dialogs);
    tree.addDevice (new FakeDevice ("Browser", "00-00-00-00-00-07"));
    auto node = deviceDisplay.findDisplayNode ("00-00-00-00-00-07");

    node.setProperty (DeviceWantsLoadConfig_RO, true, nullptr);
    EXPECT_FALSE (node.hasProperty (DeviceWantsLoadConfig_RO));
    EXPECT_FALSE (tree.findDeviceNode ("00-00-00-00-00-07").hasProperty (DeviceWantsLoadConfig_RO));

    node.setProperty (DeviceSaveConfig_RO, true, nullptr);
    EXPECT_FALSE (node.hasProperty (DeviceSaveConfig_RO));

    node.setProperty (DeviceOpen_RO, true, nullptr);
    node.setProperty (DeviceWantsUpdate_RO, true, nullptr);
    EXPECT_FALSE (node.hasProperty (DeviceWantsUpdate_RO));
    EXPECT_FALSE ((bool) node[DeviceOpen_RO]);

    auto root = deviceDisplay.getDisplayTree();
    root.setProperty (DeviceLoadConfigs_RO, true, nullptr);
    EXPECT_FALSE (root.hasProperty (DeviceLoadConfigs_RO));
}

TEST_F (DeviceTreeTest, RequestForOfflineDeviceStaysOnTheNode)
{
    DeviceTree tree (dialogs);
    DeviceDisplay deviceDisplay (tree, dialogs);
    tree.addDevice (new FakeDevice ("Browser", "00-00-00-00-00-08"));
    tree.resetDevices();

    auto fresh = juce::ValueTree (Browser);
    fresh.setProperty (MacAddress, "00-00-00-00-00-10", nullptr);
    tree.getRegistryTree().appendChild (fresh, nullptr);
    deviceDisplay.rebuildDisplayTree();

    auto node = deviceDisplay.findDisplayNode ("00-00-00-00-00-10");
    ASSERT_TRUE (node.isValid());
    EXPECT_FALSE ((bool) node[Online_RO]);
    node.setProperty (DeviceWantsLoadConfig_RO, true, nullptr);
    EXPECT_TRUE (node.hasProperty (DeviceWantsLoadConfig_RO));
    EXPECT_TRUE (tree.findDeviceNode ("00-00-00-00-00-10").hasProperty (DeviceWantsLoadConfig_RO));
}

TEST_F (DeviceTreeTest, AFailedUpdateMarkClearedOnAnOfflineDeviceStaysClearedAcrossRestarts)
{
    const juce::String mac ("00-00-00-00-00-11");

    {
        DeviceTree tree (dialogs);
        DeviceDisplay deviceDisplay (tree, dialogs);
        auto known = juce::ValueTree (W9);
        known.setProperty (MacAddress, mac, nullptr);
        known.setProperty (DeviceName, "Studio A", nullptr);
        known.setProperty (DeviceUpdateFailed_RO, true, nullptr);
        tree.getRegistryTree().appendChild (known, nullptr);
        deviceDisplay.rebuildDisplayTree();
        tree.saveDevices();

        auto node = deviceDisplay.findDisplayNode (mac);
        ASSERT_TRUE (node.isValid());
        EXPECT_FALSE ((bool) node[Online_RO]);
        EXPECT_TRUE ((bool) node[DeviceUpdateFailed_RO]);

        node.removeProperty (DeviceUpdateFailed_RO, nullptr);
        EXPECT_FALSE (tree.findDeviceNode (mac).hasProperty (DeviceUpdateFailed_RO));

        ASSERT_TRUE (zvktest::pumpUntil ([&] {
            auto stored = storedXml();
            auto* e = stored != nullptr ? storedDevice (*stored, mac) : nullptr;
            return e != nullptr && ! e->hasAttribute ("DeviceUpdateFailed_RO");
        },
                                         3000));
    }

    DeviceTree again (dialogs);
    EXPECT_TRUE (again.findDeviceNode (mac).isValid());
    EXPECT_FALSE (again.findDeviceNode (mac).hasProperty (DeviceUpdateFailed_RO));
}

//==============================================================================
TEST_F (DeviceTreeTest, ResetAnsweredNoKeepsDevicesAndIsNeverStored)
{
    dialogs.twoButtonAnswers = { false };
    DeviceTree tree (dialogs);
    DeviceDisplay deviceDisplay (tree, dialogs);
    tree.addDevice (new FakeDevice ("W9", "00-00-00-00-00-11"));

    tree.askToResetDevices();

    ASSERT_EQ (dialogs.count ("question"), 1);
    EXPECT_EQ (dialogs.shown.back().title, "ZVK Remote");
    EXPECT_EQ (dialogs.shown.back().message, "This will clear all known devices - Are you sure?");
    EXPECT_EQ (dialogs.shown.back().buttons.joinIntoString ("|"), "Yes please|No thanks");
    EXPECT_NE (tree.getDevice ("00-00-00-00-00-11"), nullptr);
    EXPECT_EQ (deviceDisplay.getDisplayTree().getNumChildren(), 1);

    // That the command is never stored in the settings is the settings link's to keep
    // (RegistrySettingsLinkTests); the devices stay.
    zvktest::pumpFor (1300);
    EXPECT_EQ (tree.getRegistryTree().getNumChildren(), 1);
}

TEST_F (DeviceTreeTest, ResetAnsweredYesForgetsEveryDevice)
{
    dialogs.twoButtonAnswers = { true };
    DeviceTree tree (dialogs);
    DeviceDisplay deviceDisplay (tree, dialogs);
    tree.addDevice (new FakeDevice ("W9", "00-00-00-00-00-12"));
    tree.addDevice (new FakeDevice ("Browser", "00-00-00-00-00-13"));

    tree.askToResetDevices();

    EXPECT_EQ (tree.getDevice ("00-00-00-00-00-12"), nullptr);
    EXPECT_EQ (tree.getRegistryTree().getNumChildren(), 0);
    EXPECT_EQ (deviceDisplay.getDisplayTree().getNumChildren(), 0);
    EXPECT_EQ (tree.getRegistryTree()[WindowPosition_RO].toString(), "100 100 800 600");
    EXPECT_EQ (knownDevices().getSize(), 0);

    // 500 ms later the file holds the bare root again.
    zvktest::pumpUntil ([&] { return knownDevices().getSize() > 0; }, 2000);
    auto xml = storedXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 0);

    // A device that answers again comes back as a new node.
    tree.addDevice (new FakeDevice ("W9", "00-00-00-00-00-12"));
    EXPECT_EQ (tree.getRegistryTree().getNumChildren(), 1);
}

//==============================================================================
TEST_F (DeviceTreeTest, UnreadableKnownDeviceFileIsKeptAside)
{
    config.programFolder().createDirectory();
    const juce::String damaged ("<?xml version=\"1.0\"?>\n<Devices WindowPosition_RO=\"1 1 500 500\">\n<W9 MacAddress=\"00-");
    knownDevices().replaceWithText (damaged, false, false, "\n");

    {
        DeviceTree tree (dialogs);
        EXPECT_EQ (tree.getRegistryTree().getNumChildren(), 0);
        EXPECT_TRUE (tree.getUnreadableFileKept().existsAsFile());
        EXPECT_TRUE (tree.getUnreadableFileKept().getFileName().startsWith ("ZVKRemote.xml.unreadable-"));
        tree.addDevice (new FakeDevice ("W9", "00-00-00-00-00-14"));
    }

    auto kept = config.programFolder().findChildFiles (juce::File::findFiles, false, "ZVKRemote.xml.unreadable-*");
    ASSERT_EQ (kept.size(), 1);
    EXPECT_EQ (kept[0].loadFileAsString(), damaged);
    EXPECT_NE (storedXml(), nullptr);
}

TEST_F (DeviceTreeTest, EmptyKnownDeviceFileIsNotMovedAside)
{
    config.programFolder().createDirectory();
    knownDevices().create();

    DeviceTree tree (dialogs);
    EXPECT_EQ (tree.getUnreadableFileKept(), juce::File());
    EXPECT_EQ (config.programFolder().findChildFiles (juce::File::findFiles, false, "*.unreadable-*").size(), 0);
}

TEST_F (DeviceTreeTest, EveryDeviceIsStoredOfflineAtShutDown)
{
    {
        DeviceTree tree (dialogs);
        tree.addDevice (new FakeDevice ("W9", "00-00-00-00-00-15"));
        tree.addDevice (new FakeDevice ("Browser", "00-00-00-00-00-16"));
        EXPECT_TRUE ((bool) tree.findDeviceNode ("00-00-00-00-00-16")[Online_RO]);
    }

    auto xml = storedXml();
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getNumChildElements(), 2);

    for (auto* e : xml->getChildIterator())
        EXPECT_EQ (e->getStringAttribute ("Online_RO"), "0") << e->getStringAttribute ("MacAddress");
}

TEST_F (DeviceTreeTest, DeviceWithOddPropertyNamesCannotSpoilTheFile)
{
    {
        DeviceTree tree (dialogs);
        tree.addDevice (new FakeDevice ("W9", "00-00-00-00-00-17"));
        auto* odd = new FakeDevice ("Browser", "00-00-00-00-00-18");
        odd->add ("Foo Bar", "blank in the name", true);
        odd->add ("x=y", "equals in the name", false);
        odd->add ("a<b", "markup in the name", false);
        odd->add ("Notes", "<b>\"quoted\" & 'apostrophes'</b>", true);
        tree.addDevice (odd);

        // Still in memory for the property editor.
        EXPECT_TRUE (tree.findDeviceNode ("00-00-00-00-00-18").hasProperty ("Foo Bar"));
    }

    DeviceTree tree (dialogs);
    ASSERT_EQ (tree.getRegistryTree().getNumChildren(), 2);
    auto node = tree.findDeviceNode ("00-00-00-00-00-18");
    ASSERT_TRUE (node.isValid());
    EXPECT_EQ (node["Notes"].toString(), "<b>\"quoted\" & 'apostrophes'</b>");
    EXPECT_EQ (node["Location"].toString(), "Rack 1");
    EXPECT_FALSE (node.hasProperty ("Foo Bar"));
    EXPECT_TRUE (tree.findDeviceNode ("00-00-00-00-00-17").isValid());
}
