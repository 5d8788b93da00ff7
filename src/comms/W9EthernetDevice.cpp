#include "comms/W9EthernetDevice.h"

W9EthernetDevice::W9EthernetDevice (const juce::String& ipAddressText, const juce::String& macAddressText, int portNumber)
    : W9Device(), ZVKEthernetDevice (ipAddressText, macAddressText, portNumber)
{
    comms->setTransport (this);
}

W9EthernetDevice::~W9EthernetDevice() = default;
