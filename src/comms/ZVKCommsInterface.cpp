#include "comms/ZVKCommsInterface.h"

#include <cstring>

ZVKCommsInterface::ZVKCommsInterface() = default;
ZVKCommsInterface::~ZVKCommsInterface() = default;

bool ZVKCommsInterface::isConnected() const
{
    return transport != nullptr && transport->isConnected();
}

bool ZVKCommsInterface::sendPacket (const juce::uint8* payload, juce::uint8 lengthByte)
{
    if (transport == nullptr)
        return false;

    transmitFrame.build (payload, lengthByte, lengthByte);

    const auto written = transport->write (transmitFrame.getData(), (juce::uint8) CommsPacket::frameSize);

    if (! written)
        transport->disconnect();

    return written;
}

bool ZVKCommsInterface::receivePacket (juce::uint8* replyFrame)
{
    if (transport == nullptr)
        return false;

    receiveFrame.clear();

    if (transport->read (receiveFrame.getData(), (juce::uint8) CommsPacket::frameSize))
    {
        std::memcpy (replyFrame, receiveFrame.getData(), (size_t) CommsPacket::frameSize);
        return true;
    }

    transport->disconnect();
    return false;
}

bool ZVKCommsInterface::exchange (const CommsPacket::Request& request, juce::uint8* replyFrame)
{
    if (! isConnected())
        return false;

    if (! sendPacket (request.payload.data(), request.length))
        return false;

    if (replyFrame == nullptr)
        return true;

    juce::uint8 reply[CommsPacket::frameSize] = {};

    if (! receivePacket (reply))
        return false;

    std::memcpy (replyFrame, reply, sizeof (reply));
    return true;
}
