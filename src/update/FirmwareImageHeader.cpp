#include "update/FirmwareImageHeader.h"

#include <cstring>

namespace
{
constexpr int lookAheadBytes = 8;   // enough for the longest word the scan compares

bool isDigit (juce::uint8 c) noexcept { return c >= '0' && c <= '9'; }
bool isLineEnd (juce::uint8 c) noexcept { return c == '\r' || c == '\n'; }
}

FirmwareImageHeader::FirmwareImageHeader()
{
    table.fill (0xFF);
    table[0] = 0xAA;
    table[1] = 0x55;
}

void FirmwareImageHeader::put32 (int offset, juce::uint32 value) noexcept
{
    table[(size_t) offset] = (juce::uint8) (value >> 24);
    table[(size_t) offset + 1] = (juce::uint8) (value >> 16);
    table[(size_t) offset + 2] = (juce::uint8) (value >> 8);
    table[(size_t) offset + 3] = (juce::uint8) value;
}

void FirmwareImageHeader::setStoredLength (int index, juce::uint32 length) noexcept
{
    jassert (juce::isPositiveAndBelow (index, numSections));
    put32 (16 + 16 * index + 3, length);
}

bool FirmwareImageHeader::lookingAt (ImageWindow& window, const char* word)
{
    const auto length = (int) std::strlen (word);

    if (window.unread() < length)
        return false;

    for (int i = 0; i < length; ++i)
        if (window.peek (i) != (juce::uint8) word[i])
            return false;

    return true;
}

//==============================================================================
bool FirmwareImageHeader::parse (ImageWindow& window)
{
    for (;;)
    {
        if (! window.keepAhead (lookAheadBytes) || window.unread() == 0)
            return false;

        const auto c = window.peek (0);

        if (c == 'I' && numSections < maxSections && lookingAt (window, "IDENT"))
        {
            if (! parseIdentLine (window))
                return false;
        }
        else if (c == 'S' && lookingAt (window, "START"))
        {
            window.consume (5);

            for (;;)
            {
                if (! window.keepAhead (lookAheadBytes) || window.unread() < 2)
                    return false;

                if (window.peek (0) == '\r' && window.peek (1) == '\n')
                {
                    window.consume (2);
                    return true;
                }

                window.consume (1);
            }
        }
        else
        {
            window.consume (1);
        }
    }
}

bool FirmwareImageHeader::parseIdentLine (ImageWindow& window)
{
    // The word and the one separator after it.
    window.consume (5);

    if (! window.keepAhead (lookAheadBytes) || window.unread() == 0)
        return false;

    window.consume (1);

    juce::uint8 identifier = 0;

    for (;;)
    {
        if (! window.keepAhead (lookAheadBytes) || window.unread() == 0)
            return false;

        const auto c = window.peek (0);

        if (isLineEnd (c))
            return true;   // no identifier ended by a space: the line records nothing

        window.consume (1);

        if (c == ' ')
            break;

        if (isDigit (c))
            identifier = (juce::uint8) (identifier * 10 + (c - '0'));
    }

    for (;;)
    {
        if (! window.keepAhead (lookAheadBytes) || window.unread() == 0)
            return false;

        if (isLineEnd (window.peek (0)))
            return true;   // no SIZE on the line: nothing recorded

        if (! lookingAt (window, "SIZE"))
        {
            window.consume (1);
            continue;
        }

        window.consume (4);

        if (! window.keepAhead (lookAheadBytes) || window.unread() == 0)
            return false;

        window.consume (1);

        juce::uint64 length = 0;

        for (;;)
        {
            if (! window.keepAhead (lookAheadBytes) || window.unread() == 0)
                return false;

            const auto c = window.peek (0);

            if (! isDigit (c))
                break;

            length = length * 10 + (juce::uint64) (c - '0');

            if (length > 0xFFFFFFFFu)
                return false;

            window.consume (1);
        }

        const auto k = numSections++;
        sections[(size_t) k] = { identifier, (juce::uint32) length };

        auto* entry = table.data() + 16 + 16 * k;
        entry[0] = 0xAA;
        entry[1] = 0x55;
        entry[2] = identifier;
        setStoredLength (k, (juce::uint32) length);

        // Anything after the first SIZE up to the line end is passed over.
        for (;;)
        {
            if (! window.keepAhead (lookAheadBytes) || window.unread() == 0)
                return false;

            if (isLineEnd (window.peek (0)))
                return true;

            window.consume (1);
        }
    }
}
