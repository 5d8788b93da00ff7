#pragma once

#include <cstdint>
#include <string>
#include <vector>

/** Makes firmware image files for tests, benchmarks and trying updates on simulated devices.
    It writes the formats from their description and shares no code with the program.
*/
namespace fwimage
{
/** How an Intel HEX text reaches addresses above 64 KiB. */
enum class HexBases
{
    linear,
    segment
};

struct Section
{
    enum class Kind
    {
        raw,
        intelHex,
        skipped
    };

    Kind kind = Kind::raw;
    uint8_t identifier = 1;   // 2 for Intel HEX, 0 for skipped
    std::vector<uint8_t> binary;   // what the section puts into flash (or carries, if skipped)
    HexBases bases = HexBases::linear;

    /** The section's bytes in the file. */
    std::vector<uint8_t> fileBytes() const;
};

Section rawSection (uint8_t identifier, std::vector<uint8_t> bytes);
Section hexSection (std::vector<uint8_t> binary, HexBases bases = HexBases::linear);
Section skippedSection (std::vector<uint8_t> bytes);

/** Reproducible pseudo-random bytes. */
std::vector<uint8_t> randomBytes (size_t count, uint32_t seed);

/** Intel HEX text of binary from address 0: 16-byte data records, a base record (type 4 or 2)
    at every 64 KiB, an end-of-file record; lines end in CR LF.
*/
std::vector<uint8_t> intelHex (const std::vector<uint8_t>& binary, HexBases bases = HexBases::linear);

/** A whole browser image: a text header (a comment line, one IDENT/SIZE line per section,
    START) and the sections' file bytes.
*/
std::vector<uint8_t> browserImage (const std::vector<Section>& sections);

/** What a correct update leaves at the staging address: the 256-byte table (with its CRC)
    followed by the written sections.
*/
std::vector<uint8_t> stagedImage (const std::vector<Section>& sections);

/** A W9 image: 389,120 bytes unless told otherwise. */
std::vector<uint8_t> w9Image (uint32_t seed, size_t count = 389120);

/** The table's check value: polynomial 0x04C11DB7, preset 0xFFFFFFFF, bits shifted in at
    bit 0 from the top of each byte, no final XOR.
*/
uint32_t tableCrc (const uint8_t* bytes, size_t count);

/** CRC-32 of ISO-HDLC. */
uint32_t crc32 (const uint8_t* bytes, size_t count);

bool writeFile (const std::string& path, const std::vector<uint8_t>& bytes);
}
