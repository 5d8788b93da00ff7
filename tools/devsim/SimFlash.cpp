#include "SimFlash.h"

#include <algorithm>

namespace devsim
{
SimFlash::SimFlash (uint32_t sizeInBytes) : totalSize (sizeInBytes) {}

SimFlash::Sector& SimFlash::sectorFor (uint32_t sector)
{
    auto& s = sectors[sector];

    if (s.bytes.empty())
    {
        s.bytes.assign (sectorSize, 0xFF);
        s.programmed.assign (sectorSize, false);
    }

    return s;
}

bool SimFlash::erase (uint32_t sector)
{
    if ((uint64_t) (sector + 1ull) * sectorSize > totalSize)
        return false;

    sectors.erase (sector);
    ++erases;
    return true;
}

std::vector<uint32_t> SimFlash::program (uint32_t address, const uint8_t* bytes, uint32_t count)
{
    std::vector<uint32_t> twice;

    for (uint32_t i = 0; i < count; ++i)
    {
        const auto a = address + i;

        if (bytes[i] == 0xFF)
            continue;

        auto& s = sectorFor (a / sectorSize);
        const auto offset = a % sectorSize;

        if (s.programmed[offset])
            twice.push_back (a);

        s.bytes[offset] &= bytes[i];
        s.programmed[offset] = true;
    }

    return twice;
}

void SimFlash::read (uint32_t address, uint8_t* output, uint32_t count) const
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const auto a = address + i;
        const auto it = sectors.find (a / sectorSize);
        output[i] = it == sectors.end() ? 0xFF : it->second.bytes[a % sectorSize];
    }
}

std::vector<uint8_t> SimFlash::read (uint32_t address, uint32_t count) const
{
    std::vector<uint8_t> bytes (count);
    read (address, bytes.data(), count);
    return bytes;
}

//==============================================================================
uint32_t imageCrc (const uint8_t* bytes, size_t count, uint32_t crc)
{
    for (size_t i = 0; i < count; ++i)
    {
        for (int bit = 7; bit >= 0; --bit)
        {
            const auto top = crc >> 31;
            crc = (crc << 1) | ((bytes[i] >> bit) & 1u);

            if (top != 0)
                crc ^= 0x04C11DB7u;
        }
    }

    return crc;
}

uint32_t blockCrc (const uint8_t* bytes, size_t count)
{
    uint32_t crc = 0xFFFFFFFFu;

    for (size_t i = 0; i < count; ++i)
    {
        crc ^= bytes[i];

        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }

    return ~crc;
}
}
