#pragma once

#include "look/JuceGui.h"

#include <cstdint>

/** The colour arithmetic that the program's palettes and drawings are defined by.

    Darkening by a multiplies red, green and blue by 1 / (1 + a) and truncates; brightening by a
    turns each of them into 255 - (255 - c) / (1 + a), truncated; giving alpha a sets the alpha
    byte to the integer part of a x 255.996. juce::Colour's own darker() and withAlpha() work in
    single precision and round, which is off by one for some of the palette's colours (navy
    darkened by 0.2 comes out 0xff0b3147 instead of 0xff0b3247; blue at alpha 0.1 gets alpha
    0x1a instead of 0x19), so every derived colour goes through these functions.

    The functions on raw ARGB values are constexpr, so that the palette can be checked at compile
    time; pass the amounts as double literals.
*/
namespace ColourMaths
{
namespace detail
{
/** Truncation that ignores the representation error of results that are exact integers
            in decimal arithmetic (60 / 1.2 must give 50, not 49).
        */
constexpr std::uint32_t truncate (double v) noexcept
{
    return v <= 0.0 ? 0u : (v >= 255.0 ? 255u : (std::uint32_t) (v + 1.0e-7));
}

constexpr std::uint32_t channel (std::uint32_t argb, int shift) noexcept { return (argb >> shift) & 0xffu; }

template <typename Fn>
constexpr std::uint32_t mapRGB (std::uint32_t argb, Fn fn) noexcept
{
    return (argb & 0xff000000u) | (fn (channel (argb, 16)) << 16) | (fn (channel (argb, 8)) << 8) | fn (channel (argb, 0));
}
}

/** Each of red, green and blue multiplied by 1 / (1 + amount), truncated; alpha kept. */
constexpr std::uint32_t darken (std::uint32_t argb, double amount) noexcept
{
    return detail::mapRGB (argb, [amount] (std::uint32_t c) { return detail::truncate ((double) c / (1.0 + amount)); });
}

/** Each of red, green and blue becomes 255 - (255 - c) / (1 + amount), truncated; alpha kept. */
constexpr std::uint32_t brighten (std::uint32_t argb, double amount) noexcept
{
    return detail::mapRGB (argb, [amount] (std::uint32_t c) { return detail::truncate (255.0 - (double) (255u - c) / (1.0 + amount)); });
}

/** The alpha byte set to the integer part of alpha x 255.996 (alpha clipped to 0..1). */
constexpr std::uint32_t withAlpha (std::uint32_t argb, double alpha) noexcept
{
    const auto a = alpha <= 0.0 ? 0u : (alpha >= 1.0 ? 255u : (std::uint32_t) (alpha * 255.996));
    return (argb & 0x00ffffffu) | (a << 24);
}

//==============================================================================
inline juce::Colour darken (juce::Colour c, double amount) { return juce::Colour (darken (c.getARGB(), amount)); }
inline juce::Colour brighten (juce::Colour c, double amount) { return juce::Colour (brighten (c.getARGB(), amount)); }
inline juce::Colour withAlpha (juce::Colour c, double alpha) { return juce::Colour (withAlpha (c.getARGB(), alpha)); }
}
