#include "update/FlashWriter.h"

FlashWriter::FlashWriter (BrowserDevice& d) : device (d) {}

bool FlashWriter::eraseSector (juce::uint32 sectorNumber)
{
    if (UpdateStopRequest::stopHere (stop))
        return false;

    if (sectorNumber > maxSectorNumber || ! device.eraseSector ((int) sectorNumber))
        return false;

    erased.insert (sectorNumber);
    return true;
}

bool FlashWriter::eraseAhead (juce::uint64 address, juce::uint64 numBytes)
{
    if (numBytes == 0)
        return true;

    if (! fits (address, numBytes))
        return false;

    for (auto sector = sectorOf (address); sector <= sectorOf (address + numBytes - 1); ++sector)
        if (erased.count (sector) == 0 && ! eraseSector (sector))
            return false;

    return true;
}

bool FlashWriter::write (juce::uint64 address, const juce::uint8* bytes, size_t numBytes)
{
    if (UpdateStopRequest::stopHere (stop))
        return false;

    if (! fits (address, numBytes) || ! device.setFlashAddress ((juce::uint32) address))
        return false;

    return writePieces (bytes, numBytes);
}

bool FlashWriter::writePieces (const juce::uint8* bytes, size_t numBytes)
{
    for (size_t done = 0; done < numBytes;)
    {
        const auto piece = (int) juce::jmin ((size_t) BrowserDevice::flashPieceBytes, numBytes - done);

        if (! device.writeFlashData (bytes + done, piece))
            return false;

        done += (size_t) piece;
    }

    return true;
}

bool FlashWriter::read (juce::uint64 address, juce::uint8* output, size_t numBytes)
{
    if (! fits (address, numBytes) || ! device.setFlashAddress ((juce::uint32) address))
        return false;

    for (size_t done = 0; done < numBytes;)
    {
        const auto piece = (int) juce::jmin ((size_t) BrowserDevice::flashPieceBytes, numBytes - done);

        if (! device.readFlashData (output + done, piece))
            return false;

        done += (size_t) piece;
    }

    return true;
}
