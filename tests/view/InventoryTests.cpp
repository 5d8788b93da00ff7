#include "look/RemoteLookAndFeel.h"
#include "registry/DeviceTree.h"
#include "support/FakeDevice.h"
#include "support/TestHelpers.h"
#include "view/InventoryComponent.h"
#include "view/ViewTestHelpers.h"

#include <gtest/gtest.h>

using namespace DeviceIds;

namespace
{
struct InventoryTest : public ::testing::Test
{
    zvktest::ScopedConfigFolder config;
    zvktest::FakeDialogs dialogs;
    RemoteLookAndFeel lookAndFeel;
    std::unique_ptr<DeviceTree> registry;
    std::unique_ptr<InventoryComponent> inventory;

    void SetUp() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        registry = std::make_unique<DeviceTree> (dialogs);
    }

    void TearDown() override
    {
        inventory.reset();
        registry.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    /** A browser device with its name, address, firmware and location. */
    void addBrowser (int n, const juce::String& name, const juce::String& ip, const juce::String& firmware, const juce::String& location)
    {
        auto* d = new zvktest::FakeDevice ("Browser", mac (n), ip);
        d->setProperty ("DeviceName", name);
        d->setProperty ("Location", location);
        d->add ("FirmwareVersion", firmware, false);
        registry->addDevice (d);
    }

    /** A W9 ("W9 Studio", firmware 4.5.6, no location). */
    void addW9 (int n, const juce::String& ip)
    {
        registry->addDevice (new zvktest::FakeDevice ("W9", mac (n), ip));
    }

    static juce::String mac (int n) { return juce::String::formatted ("02-00-00-00-00-%02X", n); }

    void open()
    {
        inventory = std::make_unique<InventoryComponent> (dialogs, registry->getRegistryTree(), [this] { return InventoryRows::collect (*registry); });
        inventory->setSize (1120, 260);
    }

    juce::StringArray column (int c) const
    {
        juce::StringArray texts;
        for (const auto& row : inventory->getShownRows())
            texts.add (row[c]);
        return texts;
    }
};
}

TEST_F (InventoryTest, EveryKnownDeviceIsARowThatSortsByAnyColumnNumbersAsNumbers)
{
    addBrowser (1, "Rack Left", "10.0.0.10", "1.10.0", "Gallery 2");
    addBrowser (2, "Rack Right", "10.0.0.9", "1.4.7", "Gallery 10");
    addW9 (3, "10.0.0.100");
    open();

    EXPECT_EQ (column (InventoryRow::name), juce::StringArray ({ "Rack Left", "Rack Right", "W9 Studio" }));
    EXPECT_EQ (inventory->getShownRows()[0][InventoryRow::location], "Gallery 2");
    EXPECT_EQ (inventory->getShownRows()[0][InventoryRow::macAddress], "02-00-00-00-00-01");

    // clang-format off
    struct Case { int column; bool ascending; juce::StringArray names; };
    const Case cases[] = {
        { InventoryRow::ipAddress, true,  { "Rack Right", "Rack Left", "W9 Studio" } },   // .9 < .10 < .100
        { InventoryRow::ipAddress, false, { "W9 Studio", "Rack Left", "Rack Right" } },
        { InventoryRow::firmware,  true,  { "Rack Right", "Rack Left", "W9 Studio" } },   // 1.4.7 < 1.10.0 < 4.5.6
        { InventoryRow::location,  true,  { "W9 Studio", "Rack Left", "Rack Right" } },   // blank first, 2 < 10
        { InventoryRow::type,      true,  { "Rack Left", "Rack Right", "W9 Studio" } },   // ties keep their order
    };
    // clang-format on

    for (const auto& c : cases)
    {
        inventory->sortBy (c.column, c.ascending);
        EXPECT_EQ (column (InventoryRow::name).joinIntoString (" | ").toStdString(), c.names.joinIntoString (" | ").toStdString())
            << c.column << (c.ascending ? " up" : " down");
    }

    zvktest::savePng (inventory->createComponentSnapshot (inventory->getLocalBounds()), "inventory");
}

TEST_F (InventoryTest, SearchNarrowsToRowsHoldingEveryWordAndTheTableFollowsTheRegistry)
{
    addBrowser (1, "Rack Left", "10.0.0.10", "1.10.0", "Gallery 2");
    addW9 (3, "10.0.0.100");
    open();

    inventory->setSearchText ("4.5.6");
    EXPECT_EQ (column (InventoryRow::name), juce::StringArray ("W9 Studio"));
    inventory->setSearchText ("gallery RACK");
    EXPECT_EQ (column (InventoryRow::name), juce::StringArray ("Rack Left"));
    EXPECT_EQ (inventory->getStatusText(), "1 of 2 devices shown");

    // A new device, and a device going offline, show without anything done here.
    inventory->setSearchText ({});
    addBrowser (4, "Spare", "10.0.0.4", "1.0.0", "Store");
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return inventory->getShownRows().size() == 3; }, 3000));

    dynamic_cast<zvktest::FakeDevice*> (registry->getDevice (mac (1)))->online = false;
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return inventory->getShownRows()[0][InventoryRow::state] == "Offline"; }, 3000));
    EXPECT_EQ (inventory->getShownRows()[0][InventoryRow::lastSeen], registry->findDeviceNode (mac (1))[LastSeen].toString());
    EXPECT_TRUE (inventory->getShownRows()[0][InventoryRow::lastSeen].startsWith (juce::Time::getCurrentTime().formatted ("%Y-")));
    EXPECT_EQ (inventory->getShownRows()[1][InventoryRow::state], "Online");

    // A double-click (or Return) on a row asks for that device's editor.
    juce::String opened;
    inventory->onOpen = [&] (const juce::String& mac) { opened = mac; };
    inventory->getTable().selectRow (2);
    inventory->getTable().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (opened, inventory->getShownRows()[2][InventoryRow::macAddress]);

    // Export writes the table as shown.
    const auto file = config.getFolder().getChildFile ("plant.csv");
    EXPECT_TRUE (inventory->writeCsv (file));
    EXPECT_TRUE (file.loadFileAsString().startsWith ("\"Name\",\"Model\",\"Type\",\"IP\",\"MAC\",\"Hardware\",\"Firmware\",\"Location\",\"State\",\"Last seen\"\r\n\"Rack Left\""));
}
