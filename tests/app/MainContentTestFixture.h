#pragma once

#include "app/MainContentComponent.h"
#include "editors/FakeBrowserBackend.h"
#include "support/FakeDevice.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace zvktest
{
/** The main content with a registry that reaches nothing but loopback, and browser editors
    whose page views are stand-ins.
*/
struct MainContentTest : public ::testing::Test
{
    ScopedConfigFolder config;
    FakeDialogs dialogs;
    FakeBrowserBackend browsers;
    std::unique_ptr<MainContentComponent> content;

    static DeviceTree::Options loopbackOptions()
    {
        DeviceTree::Options o;
        o.broadcastAddress = "127.0.0.1";
        o.discoveryPort = 0;
        o.devicePort = 1;
        return o;
    }

    void SetUp() override { start(); }
    void TearDown() override { content.reset(); }

    void start (DeviceTree::Options options = loopbackOptions())
    {
        content = std::make_unique<MainContentComponent> (dialogs, options, browsers.backend());
    }

    DeviceTree& registry() { return content->getDeviceTree(); }
    DeviceDisplay& display() { return content->getDeviceDisplay(); }

    FakeDevice* addDevice (const juce::String& type, const juce::String& mac, const juce::String& ip = "127.0.0.1")
    {
        auto* device = new FakeDevice (type, mac, ip);
        registry().addDevice (device);
        return device;
    }

    juce::ValueTree displayNode (const juce::String& mac) { return display().findDisplayNode (mac); }
    juce::ValueTree registryNode (const juce::String& mac) { return registry().findDeviceNode (mac); }

    void setOpen (const juce::String& mac, bool open)
    {
        displayNode (mac).setProperty (DeviceIds::DeviceOpen_RO, open, nullptr);
    }
};
}
