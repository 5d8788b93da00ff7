#pragma once

#include "base/JuceCore.h"

/** The check value stored in a browser image's header table: polynomial 0x04C11DB7, register
    preset to 0xFFFFFFFF, each data bit shifted in at bit 0 from the most significant bit of
    each byte, no final XOR and no appended zero bits. The device's boot loader computes the
    same sum over the staged image, so every detail of this matters.
*/
class MsbFirstCrc32
{
public:
    MsbFirstCrc32() = default;

    void feed (const juce::uint8* bytes, size_t numBytes) noexcept;

    juce::uint32 getValue() const noexcept { return crcRegister; }

    /** The sum over one buffer from a fresh start. */
    static juce::uint32 of (const void* bytes, size_t numBytes) noexcept;

private:
    juce::uint32 crcRegister = 0xFFFFFFFFu;
};
