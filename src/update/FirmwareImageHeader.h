#pragma once

#include "update/ImageWindow.h"

#include <array>

/** The text header of a browser firmware image and the 256-byte table built from it, which
    goes into flash in front of the sections (numbers big-endian):
    0xAA 0x55, total length, CRC, six 0xFF, then one 16-byte entry per section
    (0xAA 0x55, identifier, length, nine 0xFF). Unused bytes are 0xFF.
*/
class FirmwareImageHeader
{
public:
    static constexpr int tableBytes = 256;
    static constexpr int maxSections = 15;

    // clang-format off
    enum SectionKind : juce::uint8
    {
        skipped     = 0,    // read past, not written
        intelHex    = 2     // converted to binary
                            // every other identifier: raw bytes
    };
    // clang-format on

    struct Section
    {
        juce::uint8 identifier = 0;
        juce::uint32 length = 0;   // in the file
    };

    FirmwareImageHeader();

    /** Reads the text header through the window, up to and including the CR LF that ends the
        START line, and fills the table's entries. False when the file ends first (no START
        line, or none ended by CR LF) or a SIZE does not fit 32 bits; nothing beyond the end
        of the file is read.

        An IDENT line records a section only with a SIZE on the same line; only its first SIZE
        counts, and a line feed ends a line as a CR does.
    */
    bool parse (ImageWindow& window);

    int getNumSections() const noexcept { return numSections; }
    const Section& getSection (int index) const noexcept { return sections[(size_t) index]; }

    /** The length of entry k as stored in flash (a skipped section stores 0). */
    void setStoredLength (int index, juce::uint32 length) noexcept;
    void setTotalLength (juce::uint32 length) noexcept { put32 (2, length); }
    void setCrc (juce::uint32 crc) noexcept { put32 (6, crc); }

    const juce::uint8* getTable() const noexcept { return table.data(); }

    static constexpr int totalLengthOffset = 2;
    static constexpr int crcOffset = 6;

private:
    void put32 (int offset, juce::uint32 value) noexcept;
    bool parseIdentLine (ImageWindow& window);
    static bool lookingAt (ImageWindow& window, const char* word);

    std::array<juce::uint8, tableBytes> table;
    std::array<Section, maxSections> sections {};
    int numSections = 0;
};
