#include "comms/CommsPacket.h"

#include "comms/DeviceText.h"

#include <cstring>

//==============================================================================
CommsPacket::Request::Request (juce::uint8 command, int payloadLength)
    : length ((juce::uint8) juce::jlimit (0, 255, payloadLength))
{
    payload[4] = 0x02;
    payload[6] = command;
}

CommsPacket::Request& CommsPacket::Request::set (int payloadIndex, juce::uint8 value)
{
    if (juce::isPositiveAndBelow (payloadIndex, maxPayloadBytes))
        payload[(size_t) payloadIndex] = value;

    return *this;
}

CommsPacket::Request& CommsPacket::Request::argument16 (int value)
{
    set (7, (juce::uint8) (value & 0xff));
    return set (8, (juce::uint8) ((value >> 8) & 0xff));
}

CommsPacket::Request& CommsPacket::Request::data (int offset, const void* source, size_t numBytes)
{
    auto* src = static_cast<const juce::uint8*> (source);

    for (size_t i = 0; i < numBytes; ++i)
        set (headerBytes + offset + (int) i, src[i]);

    return *this;
}

CommsPacket::Request& CommsPacket::Request::data16 (int offset, int value)
{
    set (headerBytes + offset, (juce::uint8) (value & 0xff));
    return set (headerBytes + offset + 1, (juce::uint8) ((value >> 8) & 0xff));
}

CommsPacket::Request& CommsPacket::Request::data32 (int offset, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        set (headerBytes + offset + i, (juce::uint8) ((value >> (8 * i)) & 0xff));

    return *this;
}

//==============================================================================
void CommsPacket::build (const juce::uint8* payload, int numBytes, juce::uint8 lengthByte)
{
    clear();
    bytes[0] = startByte;
    bytes[1] = lengthByte;

    const auto toCopy = juce::jlimit (0, maxPayloadBytes, numBytes);

    if (payload != nullptr && toCopy > 0)
        std::memcpy (bytes.data() + 2, payload, (size_t) toCopy);

    bytes[frameSize - 1] = checksumFor (bytes.data());
}

juce::uint8 CommsPacket::checksumFor (const juce::uint8* frame) noexcept
{
    unsigned int sum = 0;

    for (int i = 0; i < frameSize - 1; ++i)
        sum += frame[i];

    return (juce::uint8) ((0x100 - (sum & 0xff)) & 0xff);
}

juce::uint32 CommsPacket::uint32At (const juce::uint8* d) noexcept
{
    return (juce::uint32) d[0] | ((juce::uint32) d[1] << 8) | ((juce::uint32) d[2] << 16) | ((juce::uint32) d[3] << 24);
}

float CommsPacket::floatAt (const juce::uint8* d) noexcept
{
    const auto bits = uint32At (d);
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

juce::uint32 CommsPacket::replyData32 (const juce::uint8* frame, int dataOffset) noexcept
{
    return uint32At (frame + replyDataOffset + dataOffset);
}

float CommsPacket::replyDataFloat (const juce::uint8* frame, int dataOffset) noexcept
{
    return floatAt (frame + replyDataOffset + dataOffset);
}

juce::String CommsPacket::modelCode (const juce::uint8* frame)
{
    return DeviceText::decode (frame + 2, 4);
}
