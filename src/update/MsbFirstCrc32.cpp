#include "update/MsbFirstCrc32.h"

void MsbFirstCrc32::feed (const juce::uint8* bytes, size_t numBytes) noexcept
{
    auto r = crcRegister;

    for (size_t i = 0; i < numBytes; ++i)
    {
        const auto byte = bytes[i];

        for (int bit = 7; bit >= 0; --bit)
        {
            const bool carry = (r & 0x80000000u) != 0;
            r = (r << 1) | (juce::uint32) ((byte >> bit) & 1);

            if (carry)
                r ^= 0x04C11DB7u;
        }
    }

    crcRegister = r;
}

juce::uint32 MsbFirstCrc32::of (const void* bytes, size_t numBytes) noexcept
{
    MsbFirstCrc32 crc;
    crc.feed (static_cast<const juce::uint8*> (bytes), numBytes);
    return crc.getValue();
}
