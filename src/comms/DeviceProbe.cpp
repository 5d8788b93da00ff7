#include "comms/DeviceProbe.h"

#include "comms/ZVKCommsInterface.h"

bool probeDeviceModel (const juce::String& ipAddress, const juce::String& macAddress, juce::String& modelCode, int port)
{
    ZVKEthernetDevice transport (ipAddress, macAddress, port);
    ZVKCommsInterface comms;
    comms.setTransport (&transport);

    juce::uint8 reply[CommsPacket::frameSize];

    if (! comms.exchange (CommsPacket::Request (CommsPacket::readStatus, CommsPacket::headerBytes), reply))
        return false;

    modelCode = CommsPacket::modelCode (reply);
    return true;
}
