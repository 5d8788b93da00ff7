#include "FirmwareImageMaker.h"

#include <cstdio>

namespace fwimage
{
namespace
{
void appendText (std::vector<uint8_t>& out, const std::string& text)
{
    out.insert (out.end(), text.begin(), text.end());
}

void appendRecord (std::vector<uint8_t>& out, uint8_t type, uint16_t address, const uint8_t* data, size_t count)
{
    char field[16];
    uint8_t sum = (uint8_t) (count + (address >> 8) + (address & 0xFF) + type);
    std::snprintf (field, sizeof (field), ":%02X%04X%02X", (unsigned) count, (unsigned) address, (unsigned) type);
    appendText (out, field);

    for (size_t i = 0; i < count; ++i)
    {
        std::snprintf (field, sizeof (field), "%02X", (unsigned) data[i]);
        appendText (out, field);
        sum = (uint8_t) (sum + data[i]);
    }

    std::snprintf (field, sizeof (field), "%02X\r\n", (unsigned) (uint8_t) (0x100 - sum));
    appendText (out, field);
}

void put32 (uint8_t* p, uint32_t value)
{
    p[0] = (uint8_t) (value >> 24);
    p[1] = (uint8_t) (value >> 16);
    p[2] = (uint8_t) (value >> 8);
    p[3] = (uint8_t) value;
}
}

std::vector<uint8_t> Section::fileBytes() const
{
    return kind == Kind::intelHex ? intelHex (binary, bases) : binary;
}

Section rawSection (uint8_t identifier, std::vector<uint8_t> bytes)
{
    return { Section::Kind::raw, identifier, std::move (bytes), HexBases::linear };
}

Section hexSection (std::vector<uint8_t> binary, HexBases bases)
{
    return { Section::Kind::intelHex, 2, std::move (binary), bases };
}

Section skippedSection (std::vector<uint8_t> bytes)
{
    return { Section::Kind::skipped, 0, std::move (bytes), HexBases::linear };
}

std::vector<uint8_t> randomBytes (size_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes (count);
    uint32_t x = seed * 2654435761u + 0x9E3779B9u;

    for (auto& b : bytes)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = (uint8_t) (x >> 7);
    }

    return bytes;
}

std::vector<uint8_t> intelHex (const std::vector<uint8_t>& binary, HexBases bases)
{
    std::vector<uint8_t> out;

    for (size_t offset = 0; offset < binary.size(); offset += 16)
    {
        if (offset % 65536 == 0 && offset > 0)
        {
            const auto value = bases == HexBases::linear ? (uint16_t) (offset >> 16) : (uint16_t) (offset >> 4);
            const uint8_t data[2] = { (uint8_t) (value >> 8), (uint8_t) value };
            appendRecord (out, bases == HexBases::linear ? 4 : 2, 0, data, 2);
        }

        appendRecord (out, 0, (uint16_t) (offset & 0xFFFF), binary.data() + offset, std::min<size_t> (16, binary.size() - offset));
    }

    appendRecord (out, 1, 0, nullptr, 0);
    return out;
}

std::vector<uint8_t> browserImage (const std::vector<Section>& sections)
{
    std::vector<uint8_t> out;
    appendText (out, "ZVK test image\r\n");

    std::vector<std::vector<uint8_t>> bodies;

    for (auto& s : sections)
    {
        bodies.push_back (s.fileBytes());
        appendText (out, "IDENT=" + std::to_string (s.identifier) + " SIZE=" + std::to_string (bodies.back().size()) + "\r\n");
    }

    appendText (out, "START\r\n");

    for (auto& body : bodies)
        out.insert (out.end(), body.begin(), body.end());

    return out;
}

std::vector<uint8_t> stagedImage (const std::vector<Section>& sections)
{
    std::vector<uint8_t> image (256, 0xFF);
    image[0] = 0xAA;
    image[1] = 0x55;

    for (size_t k = 0; k < sections.size() && k < 15; ++k)
    {
        const auto& s = sections[k];
        auto* entry = image.data() + 16 + 16 * k;
        entry[0] = 0xAA;
        entry[1] = 0x55;
        entry[2] = s.identifier;
        put32 (entry + 3, s.kind == Section::Kind::skipped ? 0u : (uint32_t) s.binary.size());

        if (s.kind != Section::Kind::skipped)
            image.insert (image.end(), s.binary.begin(), s.binary.end());
    }

    put32 (image.data() + 2, (uint32_t) image.size());
    put32 (image.data() + 6, 0);
    put32 (image.data() + 6, tableCrc (image.data(), image.size()));
    return image;
}

std::vector<uint8_t> w9Image (uint32_t seed, size_t count)
{
    return randomBytes (count, seed);
}

uint32_t tableCrc (const uint8_t* bytes, size_t count)
{
    uint32_t r = 0xFFFFFFFFu;

    for (size_t i = 0; i < count; ++i)
        for (int bit = 7; bit >= 0; --bit)
        {
            const bool top = (r & 0x80000000u) != 0;
            r = (r << 1) | ((bytes[i] >> bit) & 1u);
            r = top ? r ^ 0x04C11DB7u : r;
        }

    return r;
}

uint32_t crc32 (const uint8_t* bytes, size_t count)
{
    uint32_t crc = 0xFFFFFFFFu;

    for (size_t i = 0; i < count; ++i)
    {
        crc ^= bytes[i];

        for (int k = 0; k < 8; ++k)
            crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }

    return ~crc;
}

bool writeFile (const std::string& path, const std::vector<uint8_t>& bytes)
{
    auto* f = std::fopen (path.c_str(), "wb");

    if (f == nullptr)
        return false;

    const bool ok = std::fwrite (bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose (f) == 0 && ok;
}
}
