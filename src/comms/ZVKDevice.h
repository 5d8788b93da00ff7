#pragma once

#include "comms/DeviceProperty.h"

#include <atomic>

/** One connected device. The registry owns every device object in its map, keyed by the
    device's MAC-address text.
*/
class ZVKDevice
{
public:
    ZVKDevice();
    virtual ~ZVKDevice();

    /** The node type of the device in the registry tree: "Browser" or "W9". */
    virtual juce::String getTypeName() const = 0;

    /** Rebuilds the property list from the device. */
    virtual bool readInformation() = 0;

    /** Writes one editable property. The base step only changes the local list: it finds the
        first editable entry of that name and replaces its value.
    */
    virtual bool setProperty (const juce::String& name, const juce::String& value);

    /** The registry's periodic poll. */
    virtual bool pollStatus() = 0;

    const juce::String& getIPAddress() const noexcept   { return ipAddress; }
    const juce::String& getMacAddress() const noexcept  { return macAddress; }
    const juce::OwnedArray<DeviceProperty>& getProperties() const noexcept { return properties; }

    /** The device reported that it runs its firmware-update mode. */
    bool isInUpdateMode = false;

    /** A firmware-update thread is transferring to this device; polls skip it meanwhile. */
    std::atomic<bool> isUpdating { false };

protected:
    juce::String ipAddress  { "---.---.---.---" };
    juce::String macAddress { "00-00-00-00-00-00" };
    juce::OwnedArray<DeviceProperty> properties;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (ZVKDevice)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVKDevice)
};
