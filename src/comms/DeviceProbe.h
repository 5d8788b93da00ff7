#pragma once

#include "base/JuceCore.h"

#include "comms/ZVKEthernetDevice.h"

/** Asks a device for its four-character model code ("PLV2" for a W9) over a temporary
    connection, which is closed again before returning. Blocks for up to the connect limit
    plus the send and receive timeouts. False when the device could not be reached or did
    not answer; modelCode is then left alone.
*/
bool probeDeviceModel (const juce::String& ipAddress, const juce::String& macAddress, juce::String& modelCode,
                       int port = ZVKEthernetDevice::defaultPort);
