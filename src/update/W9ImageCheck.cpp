#include "update/W9ImageCheck.h"

#include "update/W9FirmwareTransfer.h"

namespace
{
bool isTextByte (juce::uint8 c)
{
    return c == '\r' || c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7f);
}

bool startsWith (const juce::uint8* line, size_t length, const char* word)
{
    const auto n = std::strlen (word);
    return length >= n && std::memcmp (line, word, n) == 0;
}

// A browser image's header is a few lines; a text header longer than this is no such header.
constexpr size_t headerLookBytes = 64 * 1024;
}

bool W9ImageCheck::opensWithBrowserImageHeader (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    const auto end = std::min (numBytes, headerLookBytes);
    bool sawIdent = false;
    size_t lineStart = 0;

    for (size_t i = 0; i < end; ++i)
    {
        if (! isTextByte (bytes[i]))
            return false;

        if (bytes[i] != '\n' && bytes[i] != '\r')
            continue;

        const auto* line = bytes + lineStart;
        const auto length = i - lineStart;

        if (startsWith (line, length, "IDENT"))
            sawIdent = true;
        else if (startsWith (line, length, "START"))
            return sawIdent && bytes[i] == '\r' && i + 1 < end && bytes[i + 1] == '\n';

        lineStart = i + 1;
    }

    return false;
}

W9ImageCheck W9ImageCheck::of (const juce::File& imageFile)
{
    W9ImageCheck check;
    check.facts = FirmwareFileFacts::of (imageFile);

    const auto imageBytes = (juce::int64) W9FirmwareImage::imageBytes;
    const auto sizeText = juce::String (W9FirmwareImage::imageBytes);

    if (const auto problem = whyW9FirmwareFileIsUnusable (imageFile); problem.isNotEmpty())
    {
        check.reason = "It " + problem + ".";
        return check;
    }

    if (! check.facts.readable)
    {
        check.reason = "It could not be read whole.";
        return check;
    }

    // Only the image's bytes (and a header's worth) are looked at.
    juce::MemoryBlock data;

    if (juce::FileInputStream input (imageFile); input.openedOk())
        input.readIntoMemoryBlock (data, imageBytes);

    if (data.getSize() < (size_t) imageBytes)
    {
        check.reason = "It could not be read whole.";
        return check;
    }

    const auto* bytes = static_cast<const juce::uint8*> (data.getData());

    if (opensWithBrowserImageHeader (bytes, data.getSize()))
    {
        check.reason = "It is a firmware image for a browser device (it opens with IDENT and START lines), not for a W9.";
        return check;
    }

    if (std::all_of (bytes, bytes + imageBytes, [first = bytes[0]] (juce::uint8 b) { return b == first; }))
    {
        check.reason = "Its first " + sizeText + " bytes are all 0x" + juce::String::toHexString (bytes[0]).paddedLeft ('0', 2).toUpperCase() + ": it holds no firmware.";
        return check;
    }

    if (check.facts.size != imageBytes)
    {
        check.verdict = Verdict::ask;
        check.reason = "It holds " + juce::String (check.facts.size) + " bytes, not the " + sizeText + " of a W9 firmware image: only its first " + sizeText + " bytes would be sent.";
        return check;
    }

    check.verdict = Verdict::send;
    return check;
}
