#include "comms/DeviceText.h"

#include <vector>

namespace
{
// Length of the UTF-8 sequence that starts at bytes[i], 0 when it is invalid, or -1 when it is
// a valid start that the end of the text cuts off.
int utf8SequenceAt (const juce::uint8* bytes, size_t i, size_t length, juce::juce_wchar& codePoint)
{
    const auto lead = bytes[i];

    if (lead < 0x80)
    {
        codePoint = lead;
        return 1;
    }

    int extra;
    juce::juce_wchar minimum;

    if (lead >= 0xC2 && lead <= 0xDF)
    {
        extra = 1;
        minimum = 0x80;
        codePoint = lead & 0x1F;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        extra = 2;
        minimum = 0x800;
        codePoint = lead & 0x0F;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        extra = 3;
        minimum = 0x10000;
        codePoint = lead & 0x07;
    }
    else
        return 0;

    for (int k = 1; k <= extra; ++k)
    {
        if (i + (size_t) k >= length)
            return -1;

        const auto next = bytes[i + (size_t) k];

        if ((next & 0xC0) != 0x80)
            return 0;

        codePoint = (codePoint << 6) | (next & 0x3F);
    }

    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;

    return extra + 1;
}

bool keepCharacter (juce::juce_wchar c, DeviceText::Breaks breaks)
{
    if (c == '\t' || c == '\n' || c == '\r')
        return breaks == DeviceText::Breaks::keep;

    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return false;

    return c != 0xFFFE && c != 0xFFFF;
}
}

//==============================================================================
juce::String DeviceText::decode (const void* source, size_t fieldSize, Breaks breaks)
{
    if (source == nullptr || fieldSize == 0)
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (source);

    size_t length = 0;
    while (length < fieldSize && bytes[length] != 0)
        ++length;

    std::vector<juce::juce_wchar> chars;
    chars.reserve (length + 1);

    bool validUtf8 = true;

    // Only a full field can cut a character short; a sequence ended by the terminator is no
    // UTF-8 at all ("Caf\xE9" is Latin-1 and keeps its last letter).
    const bool fieldFull = length == fieldSize;

    for (size_t i = 0; i < length;)
    {
        juce::juce_wchar c = 0;
        const auto n = utf8SequenceAt (bytes, i, length, c);

        if (n < 0 && fieldFull)
            break;   // a character cut off by the end of the field

        if (n <= 0)
        {
            validUtf8 = false;
            break;
        }

        chars.push_back (c);
        i += (size_t) n;
    }

    if (! validUtf8)
    {
        chars.clear();

        for (size_t i = 0; i < length; ++i)
            chars.push_back ((juce::juce_wchar) bytes[i]);
    }

    std::vector<juce::juce_wchar> kept;
    kept.reserve (chars.size() + 1);

    for (auto c : chars)
        if (keepCharacter (c, breaks))
            kept.push_back (c);

    kept.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<juce::CharPointer_UTF32::CharType*> (kept.data())));
}

juce::MemoryBlock DeviceText::encode (const juce::String& text, size_t maxBytes)
{
    juce::MemoryBlock result;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        auto start = p;
        juce::ignoreUnused (p.getAndAdvance());
        const auto size = (size_t) (p.getAddress() - start.getAddress());

        if (result.getSize() + size > maxBytes)
            break;

        result.append (start.getAddress(), size);
    }

    return result;
}

size_t DeviceText::utf8Size (const juce::String& text)
{
    return text.getNumBytesAsUTF8();
}
