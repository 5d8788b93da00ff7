#pragma once

#include "comms/W9Device.h"

namespace zvktest
{
/** A device object without a device behind it: the registry tests' stand-in. */
class FakeDevice : public ZVKDevice
{
public:
    FakeDevice (const juce::String& type, const juce::String& mac, const juce::String& ip = "127.0.0.1")
        : typeName (type)
    {
        macAddress = mac;
        ipAddress = ip;

        if (type == "W9")
        {
            add ("DeviceName", "W9 Studio", true);
            add ("DeviceModel", "W9", false);
            add ("DeviceType", "Surround Processor", false);
            add ("HardwareVersion", "1.2.3", false);
            add ("FirmwareVersion", "4.5.6", false);
        }
        else
        {
            add ("DeviceName", "Browser Box", true);
            add ("Location", "Rack 1", true);
        }

        add ("IPAddress", ip, false);
        add ("MacAddress", mac, false);
    }

    juce::String getTypeName() const override { return typeName; }
    bool readInformation() override { return true; }
    bool pollStatus() override
    {
        ++polls;
        return online;
    }

    bool setProperty (const juce::String& name, const juce::String& value) override
    {
        writes.add (name + "=" + value);

        if (failWrites || failingValues.contains (value) || whyRefused (name, value).isNotEmpty())
            return false;

        return ZVKDevice::setProperty (name, value);
    }

    juce::String whyRefused (const juce::String& name, const juce::String& value) const override
    {
        if (typeName == "W9")
            return name == "DeviceName" ? W9Device::whyNameRefused (value) : juce::String ("A W9 lets only its name be changed.");

        return ZVKDevice::whyRefused (name, value);
    }

    void add (const juce::String& name, const juce::String& value, bool editable)
    {
        properties.add (new DeviceProperty { name, value, editable });
    }

    juce::String valueOf (const juce::String& name) const
    {
        for (auto* p : properties)
            if (p->name == name)
                return p->value;

        return {};
    }

    juce::String typeName;
    juce::StringArray writes;
    bool online = true;
    bool failWrites = false;   // as a device that stops answering would
    juce::StringArray failingValues;   // values whose writes alone fail; set before editing
    int polls = 0;
};
}
