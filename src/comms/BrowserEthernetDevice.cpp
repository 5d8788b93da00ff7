#include "comms/BrowserEthernetDevice.h"

BrowserEthernetDevice::BrowserEthernetDevice (const juce::String& ipAddressText, const juce::String& macAddressText, int portNumber)
    : BrowserDevice(), ZVKEthernetDevice (ipAddressText, macAddressText, portNumber)
{
    comms->setTransport (this);
}

BrowserEthernetDevice::~BrowserEthernetDevice() = default;
