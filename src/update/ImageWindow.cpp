#include "update/ImageWindow.h"

#include <cstring>

ImageWindow::ImageWindow (juce::InputStream& source) : input (source) {}

juce::int64 ImageWindow::fileRemaining() const
{
    return juce::jmax ((juce::int64) 0, input.getNumBytesRemaining());
}

int ImageWindow::refill (juce::int64 maxFromFile)
{
    const auto kept = unread();

    if (position > 0 && kept > 0)
        std::memmove (bytes, bytes + position, (size_t) kept);

    position = 0;
    count = kept;

    const auto wanted = (int) juce::jmin ((juce::int64) (size - count), maxFromFile, fileRemaining());

    if (wanted <= 0)
        return 0;

    const auto got = input.read (bytes + count, wanted);

    if (got != wanted)
    {
        count += juce::jmax (0, got);
        return -1;
    }

    count += got;
    return got;
}

bool ImageWindow::keepAhead (int minimum)
{
    if (position <= middle && unread() >= minimum)
        return true;

    return refill (fileRemaining()) >= 0;
}

bool ImageWindow::load (int numBytes)
{
    jassert (numBytes <= size);
    empty();

    if (numBytes <= 0)
        return true;

    const auto got = input.read (bytes, numBytes);
    count = juce::jmax (0, got);
    return got == numBytes;
}

bool ImageWindow::skipInFile (juce::int64 numBytes)
{
    if (numBytes > fileRemaining())
        return false;

    juce::uint8 scratch[size];

    while (numBytes > 0)
    {
        const auto piece = (int) juce::jmin ((juce::int64) size, numBytes);

        if (input.read (scratch, piece) != piece)
            return false;

        numBytes -= piece;
    }

    return true;
}
