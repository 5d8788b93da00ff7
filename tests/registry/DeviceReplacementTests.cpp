#include "registry/DeviceTree.h"
#include "view/DeviceDisplay.h"
#include "support/FakeDevice.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using namespace DeviceIds;

namespace
{
/** A fake device whose MAC text can change and whose end can be watched. */
struct WatchedDevice : public zvktest::FakeDevice
{
    WatchedDevice (const juce::String& type, const juce::String& mac, bool& destroyedFlag)
        : FakeDevice (type, mac), destroyed (destroyedFlag) {}

    ~WatchedDevice() override { destroyed = true; }

    void reportMac (const juce::String& mac)
    {
        macAddress = mac;

        for (auto* p : properties)
            if (p->name == "MacAddress")
                p->value = mac;
    }

    bool& destroyed;
};

struct DeviceReplacementTest : public ::testing::Test
{
    zvktest::ScopedConfigFolder config;
    zvktest::FakeDialogs dialogs;

    static DeviceTree::Options quietOptions()
    {
        DeviceTree::Options o;
        o.discoveryPort = 0;
        o.broadcastAddress = "127.0.0.250";
        return o;
    }
};
}

//==============================================================================
TEST_F (DeviceReplacementTest, ObjectThatReplacesAnotherUnderItsMacDeletesTheOldOne)
{
    bool firstGone = false, secondGone = false;

    {
        DeviceTree tree (dialogs, quietOptions());
        auto* first = new WatchedDevice ("W9", "02-00-00-00-00-01", firstGone);
        tree.addDevice (first);

        auto* second = new WatchedDevice ("W9", "02-00-00-00-00-01", secondGone);
        tree.addDevice (second);

        EXPECT_TRUE (firstGone);
        EXPECT_FALSE (secondGone);
        EXPECT_EQ (tree.getDevice ("02-00-00-00-00-01"), second);
        EXPECT_EQ (tree.getRegistryTree().getNumChildren(), 1);

        // Filing the same object again keeps it.
        tree.addDevice (second);
        EXPECT_FALSE (secondGone);
    }

    EXPECT_TRUE (secondGone);
}

TEST_F (DeviceReplacementTest, DeviceThatReportsAnotherMacMovesToItsNewKeyAndIsOwnedOnce)
{
    bool gone = false;

    {
        DeviceTree tree (dialogs, quietOptions());
        DeviceDisplay deviceDisplay (tree, dialogs);
        auto* device = new WatchedDevice ("Browser", "02-00-00-00-00-01", gone);
        tree.addDevice (device);

        device->reportMac ("02-00-00-00-00-02");
        tree.addDevice (device);

        EXPECT_EQ (tree.getDevice ("02-00-00-00-00-01"), nullptr);
        EXPECT_EQ (tree.getDevice ("02-00-00-00-00-02"), device);
        EXPECT_FALSE (gone);

        // Both nodes stay; only the one the device answers for is online after a rebuild.
        deviceDisplay.rebuildDisplayTree();
        EXPECT_FALSE ((bool) tree.findDeviceNode ("02-00-00-00-00-01")[Online_RO]);
        EXPECT_TRUE ((bool) tree.findDeviceNode ("02-00-00-00-00-02")[Online_RO]);
    }

    EXPECT_TRUE (gone);   // deleted once, at shut-down
}
