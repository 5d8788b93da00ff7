#pragma once

#include "update/FlashUpdateReporter.h"
#include "update/FlashWriter.h"
#include "update/ImageWindow.h"

/** Converts an Intel HEX ("MCS") section of an image into binary and programs it into flash:
    data records are gathered into pages of up to 256 bytes (records that agree above their low
    eight address bits), each page written at base + its first record's address. Segment (type
    2) and linear (type 4) base records move the addresses; the end-of-file record ends the
    section; other types are passed over.
*/
class IntelHexWriter
{
public:
    static constexpr int pageBytes = 256;

    IntelHexWriter (ImageWindow& window, FlashWriter& flash, FlashUpdateReporter& reporter);

    /** Converts the next sectionBytes of the image into flash at base. Returns the number of
        binary bytes written, 0 on any failure (bad hex digit, wrong checksum, base record of
        the wrong length, no end-of-file record before the section ends, file too short, an
        erase or write that failed, a page outside the address range). On success the rest of
        the section after the end-of-file record is read past, so the next section starts at
        its own first byte.
    */
    juce::uint32 convert (juce::uint32 sectionBytes, juce::uint64 base);

private:
    int nextByte();
    bool readHexByte (juce::uint8& value);
    bool flushPage();

    ImageWindow& window;
    FlashWriter& flash;
    FlashUpdateReporter& reporter;

    juce::uint32 sectionLength = 0;
    juce::int64 sectionInWindow = 0, sectionInFile = 0;
    bool readFailed = false;

    juce::uint64 base = 0;
    juce::uint8 page[pageBytes] {};
    int pageLength = 0;
    juce::uint64 pageAddress = 0;
    juce::uint32 written = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IntelHexWriter)
};
