#include "update/IntelHexWriter.h"

namespace
{
int hexValue (int c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// clang-format off
enum RecordType
{
    dataRecord          = 0,
    endOfFileRecord     = 1,
    segmentBaseRecord   = 2,
    linearBaseRecord    = 4
};
// clang-format on
}

IntelHexWriter::IntelHexWriter (ImageWindow& w, FlashWriter& f, FlashUpdateReporter& r)
    : window (w), flash (f), reporter (r)
{
}

//==============================================================================
int IntelHexWriter::nextByte()
{
    // At least half a window of look-ahead, but never more of the file than the section.
    if (window.getPosition() > ImageWindow::middle || sectionInWindow == 0)
    {
        if (sectionInFile > 0)
        {
            const auto got = window.refill (sectionInFile);

            if (got < 0)
            {
                readFailed = true;
                return -1;
            }

            sectionInFile -= got;
            sectionInWindow += got;
        }

        reporter.setProgress ((int) ((juce::int64) (sectionLength - sectionInFile) * 100 / sectionLength));
    }

    if (sectionInWindow == 0)
        return -1;

    const auto c = window.peek (0);
    window.consume (1);
    --sectionInWindow;
    return c;
}

bool IntelHexWriter::readHexByte (juce::uint8& value)
{
    const auto high = hexValue (nextByte());
    const auto low = hexValue (nextByte());

    if (high < 0 || low < 0)
        return false;

    value = (juce::uint8) (high * 16 + low);
    return true;
}

bool IntelHexWriter::flushPage()
{
    if (pageLength == 0)
        return true;

    const auto destination = base + pageAddress;

    if (! flash.eraseAhead (destination, (juce::uint64) pageLength) || ! flash.write (destination, page, (size_t) pageLength))
        return false;

    written += (juce::uint32) pageLength;
    pageLength = 0;
    return true;
}

//==============================================================================
juce::uint32 IntelHexWriter::convert (juce::uint32 sectionBytes, juce::uint64 destinationBase)
{
    reporter.setSection ("MCS To Flash");

    if (sectionBytes == 0)
        return 0;

    sectionLength = sectionBytes;
    sectionInWindow = juce::jmin ((juce::int64) window.unread(), (juce::int64) sectionBytes);
    sectionInFile = (juce::int64) sectionBytes - sectionInWindow;
    base = destinationBase;
    pageLength = 0;
    written = 0;
    readFailed = false;

    if (sectionInFile > window.fileRemaining())
        return 0;

    juce::uint64 segmentBase = 0, linearBase = 0;

    for (;;)
    {
        const auto c = nextByte();

        if (c < 0)
            return 0;   // the section ended without an end-of-file record, or the file failed

        if (c != ':')
            continue;

        juce::uint8 header[4], data[255], checksum = 0;

        for (auto& b : header)
            if (! readHexByte (b))
                return 0;

        const int count = header[0];

        for (int i = 0; i < count; ++i)
            if (! readHexByte (data[i]))
                return 0;

        if (! readHexByte (checksum))
            return 0;

        juce::uint8 sum = checksum;

        for (auto b : header)
            sum = (juce::uint8) (sum + b);

        for (int i = 0; i < count; ++i)
            sum = (juce::uint8) (sum + data[i]);

        if (sum != 0)
            return 0;

        const auto address = (juce::uint64) ((header[1] << 8) | header[2]);

        switch (header[3])
        {
            case dataRecord:
            {
                const auto recordAddress = linearBase + segmentBase + address;

                // A page holds 256 bytes; records that would overfill it start a new one.
                if (pageLength > 0 && ((recordAddress >> 8) != (pageAddress >> 8) || pageLength + count > pageBytes))
                {
                    if (! flushPage())
                        return 0;
                }

                if (pageLength == 0)
                    pageAddress = recordAddress;

                std::copy (data, data + count, page + pageLength);
                pageLength += count;
                break;
            }

            case endOfFileRecord:
            {
                if (! flushPage())
                    return 0;

                // Whatever follows the end-of-file record inside the section is read past.
                window.consume ((int) sectionInWindow);
                sectionInWindow = 0;

                if (! window.skipInFile (sectionInFile))
                    return 0;

                sectionInFile = 0;
                return written;
            }

            case segmentBaseRecord:
            case linearBaseRecord:
            {
                if (count != 2)
                    return 0;

                const auto value = (juce::uint64) ((data[0] << 8) | data[1]);

                if (header[3] == segmentBaseRecord)
                    segmentBase = value * 16;
                else
                    linearBase = value * 65536;

                break;
            }

            default:
                break;   // start addresses and unknown types mean nothing to the flash
        }
    }
}
