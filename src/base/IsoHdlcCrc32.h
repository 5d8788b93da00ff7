#pragma once

#include "base/JuceCore.h"

/** CRC-32 as in ISO-HDLC (zlib, Ethernet): reflected polynomial 0xEDB88320, preset and final
    XOR 0xFFFFFFFF. The W9 checks each firmware block against it.
*/
struct IsoHdlcCrc32
{
    static juce::uint32 of (const void* bytes, size_t numBytes) noexcept;

    /** The CRC of the bytes that gave crcSoFar followed by these (of == continued from 0). */
    static juce::uint32 continued (juce::uint32 crcSoFar, const void* bytes, size_t numBytes) noexcept;
};
