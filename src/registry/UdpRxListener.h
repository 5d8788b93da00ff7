#pragma once

#include "base/JuceCore.h"

/** Receives the datagrams that arrive on the discovery port. */
class UdpRxListener
{
public:
    virtual ~UdpRxListener() = default;

    /** One datagram.

        @param data           the received bytes, followed by a zero byte
        @param length         the number of received bytes (the zero byte not counted)
        @param senderAddress  the sender's four IPv4 address bytes, in network order
    */
    virtual void udpPacketReceived (const juce::uint8* data, int length, const juce::uint8* senderAddress) = 0;
};
