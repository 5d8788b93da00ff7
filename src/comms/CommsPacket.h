#pragma once

#include "base/JuceCore.h"

#include <array>

/** The 64-byte frame of the device protocol, in both directions:
    start byte 0xFF, length byte, 61 payload bytes (zero after the payload), and a checksum
    that makes the 8-bit sum of all 64 bytes zero.
*/
class CommsPacket
{
public:
    static constexpr int frameSize = 64;
    static constexpr int maxPayloadBytes = 61;
    static constexpr int headerBytes = 11;   // payload bytes shared by every request and reply
    static constexpr int replyDataOffset = 13;   // frame byte where the data after the header starts
    static constexpr int maxTextBytes = 50;   // the longest text a 0x2E or 0x35 request carries
    static constexpr juce::uint8 startByte = 0xFF;

    /** The command codes, payload byte 6. */
    // clang-format off
    enum Command : juce::uint8
    {
        w9FirmwareChunk         = 0x01,
        w9FirmwareBlockHeader   = 0x03,
        readStatus              = 0x15,
        writeParameter          = 0x17,
        readParameter           = 0x18,
        readParameterBlock      = 0x20,
        readName                = 0x22,
        writeName               = 0x24,
        readNetworkParameter    = 0x28,
        readPropertyCount       = 0x2A,
        readPropertyValue       = 0x2C,
        writePropertyValue      = 0x2E,
        readPropertyDescriptor  = 0x2F,
        writeConfigurationLine  = 0x35,
        readConfigurationLine   = 0x36,
        readFlashInformation    = 0x38,
        setUpdateMode           = 0x80,
        eraseFlashSector        = 0x81,
        setFlashAddress         = 0x83,
        writeFlashData          = 0x84,
        readFlashData           = 0x85
    };
    // clang-format on

    //==============================================================================
    /** The payload of one request: the 11-byte header (model bytes zero, byte 4 = 0x02,
        the command in byte 6) and the data after it. Writes outside the payload are ignored.
    */
    struct Request
    {
        /** payloadLength is what goes into the length byte: 11, 15, 19, 43, or 64 for texts. */
        Request (juce::uint8 command, int payloadLength);

        Request& dataLength (juce::uint8 value) { return set (5, value); }
        Request& argument (int index, juce::uint8 value) { return set (7 + index, value); }
        Request& argument16 (int value);   // payload bytes 7 and 8
        Request& data (int offset, const void* source, size_t numBytes);
        Request& data16 (int offset, int value);
        Request& data32 (int offset, juce::uint32 value);
        Request& set (int payloadIndex, juce::uint8 value);

        juce::uint8 getCommand() const noexcept { return payload[6]; }

        std::array<juce::uint8, maxPayloadBytes> payload {};
        juce::uint8 length = 0;
    };

    //==============================================================================
    CommsPacket() = default;

    /** Zeroes the frame, then frames numBytes of payload (at most 61 are copied) under the given
        length byte and seals it with the checksum.
    */
    void build (const juce::uint8* payload, int numBytes, juce::uint8 lengthByte);

    void clear() noexcept { bytes.fill (0); }

    juce::uint8* getData() noexcept { return bytes.data(); }
    const juce::uint8* getData() const noexcept { return bytes.data(); }
    juce::uint8 operator[] (int index) const noexcept { return bytes[(size_t) index]; }

    /** The checksum byte that belongs after bytes 0 to 62 of a frame. */
    static juce::uint8 checksumFor (const juce::uint8* frame) noexcept;

    //==============================================================================
    // Reading a reply frame. Offsets count from the first data byte (frame byte 13).
    static juce::uint32 uint32At (const juce::uint8* bytes) noexcept;   // little-endian
    static float floatAt (const juce::uint8* bytes) noexcept;   // little-endian IEEE single
    static juce::uint32 replyData32 (const juce::uint8* frame, int dataOffset) noexcept;
    static float replyDataFloat (const juce::uint8* frame, int dataOffset) noexcept;
    static const juce::uint8* replyData (const juce::uint8* frame) noexcept { return frame + replyDataOffset; }

    /** The reply's four-character model code (frame bytes 2 to 5). */
    static juce::String modelCode (const juce::uint8* frame);

private:
    std::array<juce::uint8, frameSize> bytes {};
};
