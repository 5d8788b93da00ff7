#include "update/FirmwareFileFacts.h"

#include "update/IsoHdlcCrc32.h"

FirmwareFileFacts FirmwareFileFacts::of (const juce::File& file)
{
    FirmwareFileFacts facts;
    facts.fileName = file.getFileName();
    facts.size = -1;

    juce::MemoryBlock data;

    if (file.existsAsFile() && file.loadFileAsData (data))
    {
        facts.readable = true;
        facts.size = (juce::int64) data.getSize();
        facts.crc = IsoHdlcCrc32::of (data.getData(), data.getSize());
    }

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
