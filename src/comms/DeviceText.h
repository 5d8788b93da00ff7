#pragma once

#include "base/JuceCore.h"

/** The one way texts cross the device boundary: names, property names and values arrive as
    raw, not necessarily terminated, not necessarily UTF-8 bytes. (Configuration lines are not
    texts: they go from device to file to device as the bytes they are.)
*/
struct DeviceText
{
    enum class Breaks
    {
        remove,   // one-line texts: every control character goes, line feeds included
        keep   // texts shown over several lines: tab, CR and LF stay, other control characters go
    };

    /** Decodes a text field of exactly fieldSize bytes: reads no byte beyond the field, ends at
        the first zero byte, takes the bytes as UTF-8 when they are valid UTF-8 (an incomplete
        character cut off at the end of a full field is dropped) and as Latin-1 otherwise, and drops
        control characters, so the result is always a valid text that can be stored in XML.
    */
    static juce::String decode (const void* bytes, size_t fieldSize, Breaks breaks = Breaks::remove);

    /** The UTF-8 bytes of text, at most maxBytes of them, cut only between whole characters. */
    static juce::MemoryBlock encode (const juce::String& text, size_t maxBytes);

    /** The number of bytes text takes in UTF-8, without a terminator. */
    static size_t utf8Size (const juce::String& text);
};
