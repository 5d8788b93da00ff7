#include "registry/DeviceAddressProbe.h"

#include "comms/ZVKCommsInterface.h"
#include "comms/ZVKDevice.h"
#include "comms/ZVKEthernetDevice.h"

DeviceAddressProbe DeviceAddressProbe::probe (const juce::String& ipAddress, int port)
{
    DeviceAddressProbe result;

    ZVKEthernetDevice transport (ipAddress, {}, port);
    ZVKCommsInterface comms;
    comms.setTransport (&transport);

    juce::uint8 status[CommsPacket::frameSize];

    if (! comms.exchange (CommsPacket::Request (CommsPacket::readStatus, CommsPacket::headerBytes), status))
        return result;

    juce::uint8 network[CommsPacket::frameSize];

    if (! comms.exchange (CommsPacket::Request (CommsPacket::readNetworkParameter, CommsPacket::headerBytes)
                              .argument16 (ZVKDevice::macAddressParameter),
                          network))
        return result;

    const auto* mac = CommsPacket::replyData (network);

    result.answered = true;
    result.modelCode = CommsPacket::modelCode (status);
    result.macAddress = juce::String::formatted ("%02X-%02X-%02X-%02X-%02X-%02X",
                                                 mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return result;
}
