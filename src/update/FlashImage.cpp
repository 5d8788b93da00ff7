#include "update/FlashImage.h"

#include "update/FirmwareImageHeader.h"
#include "update/FlashWriter.h"
#include "update/ImageWindow.h"
#include "update/IntelHexWriter.h"
#include "update/MsbFirstCrc32.h"

namespace
{
/** Flash information words (command 0x38). */
// clang-format off
enum FlashWord
{
    finalAreaWord   = 0,
    copyEnableWord  = 1,
    modeWord        = 2,
    stagingWord     = 3
};
// clang-format on

constexpr juce::uint32 copyMode = 3;

//==============================================================================
/** One run of the flash procedure over one open image file. */
class FlashImageRun
{
public:
    FlashImageRun (BrowserDevice& d, juce::InputStream& in, FlashUpdateReporter& r, UpdateStopRequest* s)
        : device (d), window (in), flash (d), reporter (r), hexWriter (window, flash, r), stop (s)
    {
    }

    bool run()
    {
        reporter.setProgress (0);

        if (! window.load ((int) juce::jmin ((juce::int64) ImageWindow::size, window.fileRemaining())))
            return false;

        if (! header.parse (window) || header.getNumSections() == 0 || ! fileHoldsAllSections())
            return false;

        // Until the sections are staged a stop is safe: the staging area has no table yet.
        if (UpdateStopRequest::stopHere (stop) || ! readFlashInformation())
            return false;

        flash.stopWhenAsked (stop);
        const bool staged = transferSections();
        flash.stopWhenAsked (nullptr);

        if (! staged)
            return false;

        // From here on every step still matters to the device: an image without its table or
        // CRC, or a half-done copy, is no update, so a lost connection fails the run.
        const auto staging = (juce::uint64) info[stagingWord];
        header.setTotalLength ((juce::uint32) totalLength);

        bool ok = flash.eraseAhead (staging, FirmwareImageHeader::tableBytes) && device.setFlashAddress ((juce::uint32) staging) && flash.writePieces (header.getTable(), FirmwareImageHeader::tableBytes);

        juce::uint8 scratch[FirmwareImageHeader::tableBytes];
        ok = flash.read (staging, scratch, sizeof (scratch)) && ok;

        // The CRC check only reads back what was staged: stopping there leaves the image
        // without its CRC, as a connection lost then would, and the running image untouched.
        bool stopped = false;
        const auto crc = crcOfStagedImage (ok, stopped);

        if (stopped)
            return false;

        header.setCrc (crc);
        ok = device.setFlashAddress ((juce::uint32) (staging + FirmwareImageHeader::crcOffset)) && flash.writePieces (header.getTable() + FirmwareImageHeader::crcOffset, 4) && ok;

        if (info[modeWord] == copyMode)
            ok = copyToFinalArea() && ok;

        return ok;
    }

private:
    /** Every section's bytes must be in the file before anything is erased. */
    bool fileHoldsAllSections() const
    {
        juce::uint64 needed = 0;

        for (int k = 0; k < header.getNumSections(); ++k)
            needed += header.getSection (k).length;

        return needed <= (juce::uint64) window.unread() + (juce::uint64) window.fileRemaining();
    }

    bool readFlashInformation()
    {
        auto* transport = device.getTransport();

        if (transport != nullptr)
            transport->setReceiveTimeout (FlashImageTimeouts::flashInformationMs);

        if (! device.readFlashInformation (info))
            return false;

        transport->setReceiveTimeout (FlashImageTimeouts::afterFlashInformationMs);
        return info[modeWord] >= 1 && info[modeWord] <= 3;
    }

    //==============================================================================
    bool transferSections()
    {
        const auto staging = (juce::uint64) info[stagingWord];

        if (! flash.eraseSector (FlashWriter::sectorOf (staging)))
            return false;

        address = staging + FirmwareImageHeader::tableBytes;
        totalLength = FirmwareImageHeader::tableBytes;

        for (int k = 0; k < header.getNumSections(); ++k)
        {
            const auto& section = header.getSection (k);

            if (section.identifier == FirmwareImageHeader::skipped)
            {
                if (! rawTransfer (section.length, true))
                    return false;

                header.setStoredLength (k, 0);
            }
            else if (section.identifier == FirmwareImageHeader::intelHex)
            {
                const auto written = hexWriter.convert (section.length, address);

                if (written == 0)
                    return false;

                header.setStoredLength (k, written);
                address += written;
                totalLength += written;
            }
            else
            {
                if (! rawTransfer (section.length, false))
                    return false;

                totalLength += section.length;
            }

            if (! FlashWriter::fits (0, totalLength))
                return false;
        }

        return true;
    }

    /** Programs piece at the running address (unless skipping), erasing ahead of it. */
    bool writeAhead (const juce::uint8* bytes, size_t numBytes, bool skip)
    {
        if (skip)
            return true;

        if (! flash.eraseAhead (address, numBytes) || ! flash.write (address, bytes, numBytes))
            return false;

        address += numBytes;
        return true;
    }

    bool rawTransfer (juce::uint32 length, bool skip)
    {
        reporter.setSection ("Transfer To Flash");

        if ((juce::uint32) window.unread() >= length)
        {
            if (! writeAhead (window.unreadBytes(), length, skip))
                return false;

            window.consume ((int) length);
            return true;
        }

        const auto wanted = (juce::int64) juce::jmin ((juce::uint32) ImageWindow::size, length) - window.unread();

        if (window.refill (wanted) != wanted)
            return false;

        if ((juce::uint32) window.unread() == length)
        {
            const bool ok = writeAhead (window.unreadBytes(), length, skip);
            window.empty();
            return ok;
        }

        // A full window of the section, then the rest of it a window at a time.
        if (! writeAhead (window.unreadBytes(), ImageWindow::size, skip))
            return false;

        juce::uint64 readSoFar = ImageWindow::size;

        while (readSoFar < length)
        {
            const auto piece = (int) juce::jmin ((juce::uint64) ImageWindow::size, length - readSoFar);
            const bool complete = window.load (piece);
            readSoFar += (juce::uint64) window.unread();
            reporter.setProgress ((int) (readSoFar * 100 / length));

            if (! complete || ! writeAhead (window.unreadBytes(), (size_t) piece, skip))
            {
                window.empty();
                return false;
            }
        }

        window.empty();
        return true;
    }

    //==============================================================================
    juce::uint32 crcOfStagedImage (bool& ok, bool& stopped)
    {
        reporter.setSection ("CRC check");

        const auto staging = (juce::uint64) info[stagingWord];
        MsbFirstCrc32 crc;
        juce::uint8 buffer[FirmwareImageHeader::tableBytes] {};

        auto piece = (size_t) juce::jmin ((juce::uint64) sizeof (buffer), totalLength);
        ok = flash.read (staging, buffer, piece) && ok;

        // The stored CRC is not part of what it sums.
        for (int i = 0; i < 4; ++i)
            buffer[FirmwareImageHeader::crcOffset + i] = 0;

        crc.feed (buffer, piece);
        auto next = staging + piece;
        auto remaining = totalLength - piece;

        do
        {
            if ((stopped = UpdateStopRequest::stopHere (stop)))
                return 0;

            piece = (size_t) juce::jmin ((juce::uint64) piece, remaining);
            std::fill (std::begin (buffer), std::end (buffer), (juce::uint8) 0);
            ok = flash.read (next, buffer, piece) && ok;
            crc.feed (buffer, piece);
            next += piece;
            remaining -= piece;
            reporter.setProgress ((int) ((totalLength - remaining) * 100 / totalLength));
        } while (remaining > 0);

        return crc.getValue();
    }

    bool copyToFinalArea()
    {
        reporter.setSection ("Copying Flash");

        if (info[copyEnableWord] == 0)
            return true;

        const auto sectors = (juce::uint32) (totalLength / FlashWriter::sectorBytes + 1);
        auto source = (juce::uint64) info[stagingWord];
        auto destination = ((juce::uint64) (info[finalAreaWord] / FlashWriter::sectorBytes) + 2) * FlashWriter::sectorBytes;
        juce::uint8 buffer[256];

        for (juce::uint32 s = 0; s < sectors; ++s)
        {
            if (! flash.eraseSector (FlashWriter::sectorOf (destination)))
                return false;

            for (juce::uint32 offset = 0; offset < FlashWriter::sectorBytes; offset += sizeof (buffer))
            {
                reporter.setProgress ((int) ((juce::uint64) s * 100 / sectors));

                if (! flash.read (source, buffer, sizeof (buffer)) || ! flash.write (destination, buffer, sizeof (buffer)))
                    return false;

                source += sizeof (buffer);
                destination += sizeof (buffer);
            }
        }

        return true;
    }

    //==============================================================================
    BrowserDevice& device;
    ImageWindow window;
    FlashWriter flash;
    FlashUpdateReporter& reporter;
    FirmwareImageHeader header;
    IntelHexWriter hexWriter;
    UpdateStopRequest* stop;

    juce::uint32 info[4] {};
    juce::uint64 address = 0, totalLength = 0;
};
}

//==============================================================================
bool flashImage (BrowserDevice& device, const juce::File& imageFile, FlashUpdateReporter& reporter, UpdateStopRequest* stop)
{
    reporter.setSection ("Update");

    if (imageFile == juce::File() || imageFile.isDirectory())
        return false;

    juce::FileInputStream input (imageFile);

    if (! input.openedOk())
        return false;

    return FlashImageRun (device, input, reporter, stop).run();
}

bool flashImage (BrowserDevice& device, const juce::File& imageFile, UpdateStopRequest* stop)
{
    FlashUpdateReporter reporter (&device);
    return flashImage (device, imageFile, reporter, stop);
}
