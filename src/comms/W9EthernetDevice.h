#pragma once

#include "comms/W9Device.h"
#include "comms/ZVKEthernetDevice.h"

/** A W9 reached over TCP. Connects on construction; ask isConnected(). */
class W9EthernetDevice : public W9Device,
                         public ZVKEthernetDevice
{
public:
    W9EthernetDevice (const juce::String& ipAddressText, const juce::String& macAddressText,
                      int port = ZVKEthernetDevice::defaultPort);
    ~W9EthernetDevice() override;

    using ZVKEthernetDevice::isConnected;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (W9EthernetDevice)
};
