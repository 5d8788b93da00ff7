#pragma once

#include "comms/BrowserDevice.h"
#include "comms/ZVKEthernetDevice.h"

/** A browser device reached over TCP. Connects on construction; ask isConnected(). */
class BrowserEthernetDevice : public BrowserDevice,
                              public ZVKEthernetDevice
{
public:
    BrowserEthernetDevice (const juce::String& ipAddressText, const juce::String& macAddressText,
                           int port = ZVKEthernetDevice::defaultPort);
    ~BrowserEthernetDevice() override;

    using ZVKEthernetDevice::isConnected;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserEthernetDevice)
};
