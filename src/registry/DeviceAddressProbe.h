#pragma once

#include "comms/ZVKEthernetDevice.h"
#include "base/JuceCore.h"

/** What a device at an address typed by the user says about itself: its model code and its
    MAC-address text, the two things a discovery answer would have given.
*/
struct DeviceAddressProbe
{
    bool answered = false;
    juce::String modelCode;
    juce::String macAddress;

    /** Asks over one temporary connection to the device port: read status for the model
        code, then network parameter 1032 for the MAC address. Blocks for up to the connect
        limit plus the timeouts of the two exchanges, like the probe of a discovery answer.
    */
    static DeviceAddressProbe probe (const juce::String& ipAddress, int port);

    /** The longest a probe can wait for an address where nothing answers, in seconds: the
        connect limit and the receive timeouts of the two exchanges.
    */
    static constexpr int longestWaitSeconds = (ZVKEthernetDevice::connectTimeoutMs + 2 * ZVKEthernetDevice::ioTimeoutMs) / 1000;
};
