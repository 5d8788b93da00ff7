#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace devsim
{
/** The simulator's own frame code. It is written apart from the program's so that a fault in
    one cannot hide behind the same fault in the other.
*/
namespace SimFrame
{
constexpr size_t size = 64;
constexpr size_t dataOffset = 13;   // first data byte after the 11-byte header
constexpr size_t maxText = 50;

using Bytes = std::array<uint8_t, size>;

enum class Family
{
    w9,
    browser,
    both
};

/** What the command table says about one request. */
struct Rule
{
    uint8_t command;
    const char* name;
    int lengthByte;   // the length byte every request of this command carries
    int minDataLength, maxDataLength;
    uint8_t argumentMask;   // bit k set: payload byte 7 + k may be non-zero
    Family family;
    bool hasReply;
};

/** The rule of a command, or nullptr for an unknown one. */
const Rule* findRule (uint8_t command);

/** Every way in which a received frame breaks the command table; empty when it is sound. */
std::vector<std::string> checkRequest (const uint8_t* frame);

/** A reply: model code, byte 4 = 0x02, data length byte, the command, the four argument
        bytes, then the data; length byte and checksum filled in.
    */
Bytes encodeReply (const std::string& model, uint8_t command, uint8_t dataLengthByte,
                   const uint8_t* arguments4, const uint8_t* data, size_t dataSize);

/** The byte that makes the 8-bit sum of all 64 bytes zero. */
uint8_t checksum (const uint8_t* frame);

uint16_t get16 (const uint8_t* p);
uint32_t get32 (const uint8_t* p);
float getFloat (const uint8_t* p);
void put32 (uint8_t* p, uint32_t value);
void putFloat (uint8_t* p, float value);

std::string toHex (const uint8_t* bytes, size_t count);
}
}
