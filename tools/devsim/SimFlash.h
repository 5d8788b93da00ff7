#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace devsim
{
/** A NOR flash of 256 KiB sectors, held sparsely (a sector takes memory once written).

    Erased bytes read 0xFF. Programming can only clear bits, so a byte that was programmed
    since its last erase cannot be programmed again: such a write is reported (writing 0xFF
    programs nothing and is always allowed).
*/
class SimFlash
{
public:
    static constexpr uint32_t sectorSize = 262144;

    explicit SimFlash (uint32_t sizeInBytes = 16u * 1024u * 1024u);

    uint32_t size() const { return totalSize; }
    bool contains (uint64_t address, uint64_t count) const { return address <= totalSize && count <= totalSize - address; }

    /** Erases one sector; false when it lies beyond the flash. */
    bool erase (uint32_t sector);

    /** Programs bytes; returns the addresses that were programmed twice without an erase
        (their bits are ANDed in, as real flash does). The range must lie inside the flash.
    */
    std::vector<uint32_t> program (uint32_t address, const uint8_t* bytes, uint32_t count);

    void read (uint32_t address, uint8_t* output, uint32_t count) const;
    std::vector<uint8_t> read (uint32_t address, uint32_t count) const;

    int getErases() const { return erases; }

private:
    struct Sector
    {
        std::vector<uint8_t> bytes;
        std::vector<bool> programmed;
    };

    Sector& sectorFor (uint32_t sector);

    uint32_t totalSize;
    std::map<uint32_t, Sector> sectors;
    int erases = 0;
};

/** The check value of a browser image's header table: polynomial 0x04C11DB7, preset
    0xFFFFFFFF, data bits shifted in at bit 0 from each byte's top bit, no final XOR.
*/
uint32_t imageCrc (const uint8_t* bytes, size_t count, uint32_t crc = 0xFFFFFFFFu);

/** CRC-32 of ISO-HDLC (reflected 0xEDB88320, preset and final XOR 0xFFFFFFFF). */
uint32_t blockCrc (const uint8_t* bytes, size_t count);
}
