#include "update/FirmwareFileFacts.h"

#include "base/IsoHdlcCrc32.h"

FirmwareFileFacts FirmwareFileFacts::of (const juce::File& file)
{
    FirmwareFileFacts facts;
    facts.fileName = file.getFileName();
    facts.size = -1;

    if (! file.existsAsFile())
        return facts;

    juce::FileInputStream input (file);

    if (! input.openedOk())
        return facts;

    // Read in pieces: a file chosen by mistake may be far larger than any image.
    juce::HeapBlock<char> buffer (pieceBytes);
    juce::int64 total = 0;
    juce::uint32 crc = 0;

    for (;;)
    {
        const auto n = input.read (buffer.get(), pieceBytes);

        if (n < 0)
            return facts;

        if (n == 0)
            break;

        crc = IsoHdlcCrc32::continued (crc, buffer.get(), (size_t) n);
        total += n;
    }

    if (total != file.getSize())
        return facts;

    facts.readable = true;
    facts.size = total;
    facts.crc = crc;
    return facts;
}

juce::String FirmwareFileFacts::crcText (juce::uint32 crc)
{
    return juce::String::toHexString ((juce::int64) crc).paddedLeft ('0', 8).toUpperCase();
}

juce::String FirmwareFileFacts::nameAndCrc() const
{
    if (! readable)
        return fileName + ", not readable";

    return fileName + ", CRC-32 " + crcText (crc);
}

juce::String FirmwareFileFacts::describe() const
{
    if (! readable)
        return fileName + " (not readable)";

    return fileName + " (" + juce::String (size) + " bytes, CRC-32 " + crcText (crc) + ")";
}
