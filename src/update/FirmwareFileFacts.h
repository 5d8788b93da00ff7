#pragma once

#include "base/JuceCore.h"

/** What tells one firmware file from another for the user and the event log: its name, its
    size and the CRC-32 (ISO-HDLC, as zlib and most checksum tools compute it) of its bytes.
*/
struct FirmwareFileFacts
{
    juce::String fileName;
    juce::int64 size = 0;
    juce::uint32 crc = 0;
    bool readable = false;

    /** Reads the whole file; an unreadable one has readable false and size -1. */
    static FirmwareFileFacts of (const juce::File& file);

    /** "W9-1.5.0.bin, CRC-32 1A2B3C4D". */
    juce::String nameAndCrc() const;

    /** "W9-1.5.0.bin (389120 bytes, CRC-32 1A2B3C4D)". */
    juce::String describe() const;

    static juce::String crcText (juce::uint32 crc);

    static constexpr int pieceBytes = 64 * 1024;
};
