#pragma once

#include "registry/JuceCore.h"

/** CRC-32 as in ISO-HDLC (zlib, Ethernet): reflected polynomial 0xEDB88320, preset and final
    XOR 0xFFFFFFFF. The W9 checks each firmware block against it.
*/
struct IsoHdlcCrc32
{
    static juce::uint32 of (const void* bytes, size_t numBytes) noexcept;
};
