#include "SimFrame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace devsim
{
namespace SimFrame
{
namespace
{
// clang-format off
constexpr Rule rules[] =
{
    { 0x01, "W9 firmware chunk",        43, 0x20, 0x20, 0x07, Family::w9,      true  },
    { 0x03, "W9 firmware block header", 19, 0x08, 0x08, 0x00, Family::w9,      true  },
    { 0x15, "read status",              11, 0,    0,    0x00, Family::both,    true  },
    { 0x17, "write parameter",          15, 0x04, 0x04, 0x03, Family::w9,      false },
    { 0x18, "read parameter",           11, 0,    0,    0x03, Family::w9,      true  },
    { 0x20, "read parameter block",     11, 0,    0,    0x01, Family::w9,      true  },
    { 0x22, "read name",                11, 0,    0,    0x01, Family::both,    true  },
    { 0x24, "write name",               43, 0x20, 0x20, 0x00, Family::w9,      false },
    { 0x28, "read network parameter",   11, 0,    0,    0x03, Family::both,    true  },
    { 0x2A, "read property count",      11, 0,    0,    0x00, Family::browser, true  },
    { 0x2C, "read property value",      11, 0,    0,    0x01, Family::browser, true  },
    { 0x2E, "write property value",     64, 0,    50,   0x01, Family::browser, false },
    { 0x2F, "read property descriptor", 11, 0,    0,    0x01, Family::browser, true  },
    { 0x35, "write configuration line", 64, 0,    50,   0x00, Family::browser, false },
    { 0x36, "read configuration line",  11, 0,    0,    0x01, Family::browser, true  },
    { 0x38, "read flash information",   11, 0,    0,    0x00, Family::browser, true  },
    { 0x80, "set update mode",          11, 0,    0,    0x01, Family::both,    false },
    { 0x81, "erase flash sector",       11, 0,    0,    0x07, Family::browser, true  },
    { 0x83, "set flash address",        15, 0,    0,    0x00, Family::browser, true  },
    { 0x84, "write flash data",         43, 1,    32,   0x01, Family::browser, true  },
    { 0x85, "read flash data",          11, 1,    32,   0x00, Family::browser, true  },
};
// clang-format on

std::string hexByte (unsigned value)
{
    char text[8];
    std::snprintf (text, sizeof (text), "0x%02X", value & 0xffu);
    return text;
}

bool allZero (const uint8_t* frame, size_t from, size_t to)
{
    for (auto i = from; i < to; ++i)
        if (frame[i] != 0)
            return false;

    return true;
}
}

const Rule* findRule (uint8_t command)
{
    for (auto& r : rules)
        if (r.command == command)
            return &r;

    return nullptr;
}

uint8_t checksum (const uint8_t* frame)
{
    uint8_t sum = 0;

    for (size_t i = 0; i < size - 1; ++i)
        sum = (uint8_t) (sum + frame[i]);

    return (uint8_t) (0u - sum);
}

std::vector<std::string> checkRequest (const uint8_t* frame)
{
    std::vector<std::string> problems;
    const auto command = frame[8];

    if (frame[0] != 0xFF)
        problems.push_back ("start byte is " + hexByte (frame[0]) + ", not 0xFF");

    if (! allZero (frame, 2, 6))
        problems.push_back ("model bytes 2-5 of a request are not zero");

    if (frame[6] != 0x02)
        problems.push_back ("byte 4 of the payload is " + hexByte (frame[6]) + ", not 0x02");

    uint8_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum = (uint8_t) (sum + frame[i]);

    if (sum != 0)
        problems.push_back ("checksum " + hexByte (frame[63]) + " is wrong, expected " + hexByte (checksum (frame)));

    const auto* rule = findRule (command);

    if (rule == nullptr)
    {
        problems.push_back ("unknown command " + hexByte (command));
        return problems;
    }

    const std::string what = std::string (rule->name) + " (" + hexByte (command) + "): ";

    if (frame[1] != rule->lengthByte)
        problems.push_back (what + "length byte " + std::to_string (frame[1]) + ", expected " + std::to_string (rule->lengthByte));

    const auto dataLength = (int) frame[7];

    if (dataLength < rule->minDataLength || dataLength > rule->maxDataLength)
        problems.push_back (what + "data length byte " + std::to_string (dataLength) + " outside " + std::to_string (rule->minDataLength) + ".." + std::to_string (rule->maxDataLength));

    for (int k = 0; k < 4; ++k)
        if ((rule->argumentMask & (1 << k)) == 0 && frame[9 + k] != 0)
            problems.push_back (what + "unused argument byte " + std::to_string (7 + k) + " is not zero");

    // Everything after the bytes the command uses must be zero.
    size_t usedEnd = 2 + (size_t) rule->lengthByte;

    if (command == 0x2E || command == 0x35 || command == 0x84)
        usedEnd = dataOffset + (size_t) std::min (dataLength, 50);
    else if (command == 0x24)
        usedEnd = dataOffset + 17;

    if (usedEnd < size - 1 && ! allZero (frame, usedEnd, size - 1))
        problems.push_back (what + "bytes after the payload are not zero");

    if (command == 0x01)
    {
        const auto chunk = get16 (frame + 9);

        if (chunk > 127)
            problems.push_back (what + "chunk index " + std::to_string (chunk) + " above 127");

        if (frame[11] != (chunk == 127 ? 1 : 0))
            problems.push_back (what + "last-chunk byte is " + std::to_string (frame[11]) + " for chunk " + std::to_string (chunk));
    }

    if (command == 0x81 && frame[11] != 1)
        problems.push_back (what + "byte 9 is not 1");

    if (command == 0x80 && frame[9] > 1)
        problems.push_back (what + "mode byte is " + std::to_string (frame[9]));

    return problems;
}

Bytes encodeReply (const std::string& model, uint8_t command, uint8_t dataLengthByte,
                   const uint8_t* arguments4, const uint8_t* data, size_t dataSize)
{
    Bytes frame {};
    dataSize = std::min (dataSize, size - 1 - dataOffset);

    frame[0] = 0xFF;
    frame[1] = (uint8_t) (11 + dataSize);

    for (size_t i = 0; i < 4; ++i)
        frame[2 + i] = i < model.size() ? (uint8_t) model[i] : (uint8_t) ' ';

    frame[6] = 0x02;
    frame[7] = dataLengthByte;
    frame[8] = command;

    if (arguments4 != nullptr)
        std::memcpy (frame.data() + 9, arguments4, 4);

    if (data != nullptr && dataSize > 0)
        std::memcpy (frame.data() + dataOffset, data, dataSize);

    frame[63] = checksum (frame.data());
    return frame;
}

uint16_t get16 (const uint8_t* p) { return (uint16_t) (p[0] | (p[1] << 8)); }

uint32_t get32 (const uint8_t* p)
{
    return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
}

float getFloat (const uint8_t* p)
{
    const auto bits = get32 (p);
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

void put32 (uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (uint8_t) (value >> (8 * i));
}

void putFloat (uint8_t* p, float value)
{
    uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    put32 (p, bits);
}

std::string toHex (const uint8_t* bytes, size_t count)
{
    std::string text;
    char b[4];

    for (size_t i = 0; i < count; ++i)
    {
        std::snprintf (b, sizeof (b), i == 0 ? "%02X" : " %02X", bytes[i]);
        text += b;
    }

    return text;
}
}
}
