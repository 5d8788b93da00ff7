#pragma once

#include "comms/DeviceProperty.h"

#include <array>
#include <vector>

/** What one read of a device's information gave: its network texts, name, versions and
    property list. A plain value: a worker fills one while the window goes on showing what the
    device object holds, and the object takes it over on the thread that owns it.
*/
struct DeviceInformation
{
    using Version = std::array<juce::uint8, 3>;   // major, minor, build

    /** What command 0x15 tells besides the update-mode flag. */
    struct Status
    {
        Version hardwareVersion { 255, 255, 255 };
        Version firmwareVersion { 255, 255, 255 };
        juce::uint32 statusWord = 0;
    };

    juce::String ipAddress { "---.---.---.---" };
    juce::String macAddress { "00-00-00-00-00-00" };
    juce::String subnetMask { "---.---.---.---" };
    juce::String deviceName;
    Status status;
    std::vector<DeviceProperty> properties;

    /** Where the read stands among the reads of the device and the property writes sent to
        it, in the order its exchange lock gave them: a write with a higher stamp is newer than
        anything the read saw, and so is a read.
    */
    juce::uint64 stamp = 0;

    /** The position of the first editable property of that name, or -1. */
    int indexOfEditable (const juce::String& name) const
    {
        for (size_t i = 0; i < properties.size(); ++i)
            if (properties[i].editable && properties[i].name == name)
                return (int) i;

        return -1;
    }
};
