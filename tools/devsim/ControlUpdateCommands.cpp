#include "ControlUpdateCommands.h"

#include <cstdio>
#include <cstdlib>

namespace devsim
{
namespace
{
bool parseNumber (const std::string& text, uint64_t& value)
{
    if (text.empty() || text[0] == '-')
        return false;

    char* end = nullptr;
    value = std::strtoull (text.c_str(), &end, 0);
    return end != nullptr && *end == 0;
}

std::string hex32 (uint32_t value)
{
    char text[16];
    std::snprintf (text, sizeof (text), "%08X", (unsigned) value);
    return text;
}

uint32_t bigEndian32 (const uint8_t* p)
{
    return ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 8) | p[3];
}
}

std::string checkStagedImage (const SimFlash& flash, uint32_t address)
{
    if (! flash.contains (address, 256))
        return "invalid beyond the end of flash";

    auto table = flash.read (address, 256);

    if (table[0] != 0xAA || table[1] != 0x55)
        return "invalid no table mark";

    const auto length = bigEndian32 (table.data() + 2);
    const auto stored = bigEndian32 (table.data() + 6);

    if (length < 256 || ! flash.contains (address, length))
        return "invalid length " + std::to_string (length);

    std::string sections;
    uint64_t sum = 256;

    for (int k = 0; k < 15; ++k)
    {
        const auto* entry = table.data() + 16 + 16 * k;

        if (entry[0] != 0xAA || entry[1] != 0x55)
            break;

        const auto sectionLength = bigEndian32 (entry + 3);
        sections += (sections.empty() ? "" : ",") + std::to_string (entry[2]) + ":" + std::to_string (sectionLength);
        sum += sectionLength;
    }

    if (sum != length)
        return "invalid length " + std::to_string (length) + " but sections add up to " + std::to_string (sum);

    // The sum runs over the whole staged image with the stored CRC itself read as zero.
    auto image = flash.read (address, length);
    for (int i = 6; i < 10; ++i)
        image[(size_t) i] = 0;

    const auto crc = imageCrc (image.data(), image.size());

    if (crc != stored)
        return "invalid crc " + hex32 (stored) + " should be " + hex32 (crc);

    return "valid length=" + std::to_string (length) + " crc=" + hex32 (crc) + " sections=" + sections;
}

bool runUpdateCommand (const std::vector<std::string>& w, SimulatedDevice& sim, std::string& answer)
{
    const auto& verb = w[0];

    if (verb == "firmware" && w.size() == 2)
    {
        const auto& loader = sim.w9Loader;
        answer = "ok blocks=" + std::to_string (loader.blocksGood) + " bad=" + std::to_string (loader.blocksBad) + " chunks=" + std::to_string (loader.chunks);
        return true;
    }

    if (verb == "firmware" && w.size() == 3 && w[2] == "image")
    {
        answer = "ok " + sim.w9Loader.describeImage();
        return true;
    }

    if (sim.isW9())
        return false;

    if (verb == "flash" && (w.size() == 4 || (w.size() == 5 && w[4] == "crc")))
    {
        uint64_t address = 0, count = 0;

        if (! parseNumber (w[2], address) || ! parseNumber (w[3], count) || ! sim.flash.contains (address, w.size() == 4 ? std::min<uint64_t> (count, 256) : count))
        {
            answer = "error beyond the end of flash";
            return true;
        }

        if (w.size() == 4)
        {
            const auto bytes = sim.flash.read ((uint32_t) address, (uint32_t) std::min<uint64_t> (count, 256));
            answer = "ok " + SimFrame::toHex (bytes.data(), bytes.size());
        }
        else
        {
            const auto bytes = sim.flash.read ((uint32_t) address, (uint32_t) count);
            answer = "ok msb=" + hex32 (imageCrc (bytes.data(), bytes.size())) + " iso=" + hex32 (blockCrc (bytes.data(), bytes.size()));
        }

        return true;
    }

    if (verb == "flashinfo" && (w.size() == 2 || w.size() == 6))
    {
        if (w.size() == 6)
        {
            uint64_t words[4] {};

            for (int i = 0; i < 4; ++i)
            {
                if (! parseNumber (w[(size_t) i + 2], words[i]) || words[i] > 0xFFFFFFFFu)
                {
                    answer = "error flashinfo DEV W0 W1 W2 W3 (32-bit numbers)";
                    return true;
                }
            }

            for (int i = 0; i < 4; ++i)
                sim.flashInfo[i] = (uint32_t) words[i];
        }

        answer = "ok";

        for (auto word : sim.flashInfo)
            answer += " 0x" + hex32 (word);

        return true;
    }

    if (verb == "flashimage" && w.size() <= 3)
    {
        uint64_t address = sim.flashInfo[3];

        if (w.size() == 3 && (! parseNumber (w[2], address) || address > 0xFFFFFFFFu))
        {
            answer = "error flashimage DEV [ADDRESS]";
            return true;
        }

        answer = "ok " + checkStagedImage (sim.flash, (uint32_t) address);
        return true;
    }

    return false;
}
}
