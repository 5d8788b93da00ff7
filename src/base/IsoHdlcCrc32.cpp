#include "base/IsoHdlcCrc32.h"

#include <array>

namespace
{
std::array<juce::uint32, 256> makeTable() noexcept
{
    std::array<juce::uint32, 256> table {};

    for (juce::uint32 n = 0; n < 256; ++n)
    {
        auto c = n;

        for (int k = 0; k < 8; ++k)
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;

        table[n] = c;
    }

    return table;
}
}

juce::uint32 IsoHdlcCrc32::of (const void* bytes, size_t numBytes) noexcept
{
    return continued (0, bytes, numBytes);
}

juce::uint32 IsoHdlcCrc32::continued (juce::uint32 crcSoFar, const void* bytes, size_t numBytes) noexcept
{
    static const auto table = makeTable();
    const auto* p = static_cast<const juce::uint8*> (bytes);
    juce::uint32 crc = crcSoFar ^ 0xFFFFFFFFu;

    for (size_t i = 0; i < numBytes; ++i)
        crc = table[(crc ^ p[i]) & 0xFFu] ^ (crc >> 8);

    return crc ^ 0xFFFFFFFFu;
}
