#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace devsim
{
/** The W9's boot loader as the simulator plays it: in update mode it takes a firmware image
    as 95 blocks of 4096 bytes, each announced by command 0x03 (index, count 95, CRC-32 of the
    block) and carried by 128 chunks of command 0x01 in order, the last one flagged. It checks
    the order and every block's CRC and keeps the blocks that arrived whole.
*/
class SimW9Loader
{
public:
    static constexpr int blockBytes = 4096;
    static constexpr int blockCount = 95;
    static constexpr int chunksPerBlock = 128;

    SimW9Loader();

    /** What the last request means for the connection and the record. */
    struct Result
    {
        std::vector<std::string> violations;
        bool stopAnswering = false;   // the "stall in block N" fault has struck
    };

    Result blockHeader (const uint8_t* frame, bool inUpdateMode);
    Result chunk (const uint8_t* frame, bool inUpdateMode);

    /** Block from which the device stops answering, half way through its chunks (-1: never). */
    int stallBlock = -1;

    /** The image so far: blocks that arrived whole with a good CRC; the rest reads 0xFF. */
    const std::vector<uint8_t>& getImage() const { return image; }

    /** Length of the image received without a gap from block 0, in bytes. */
    size_t receivedLength() const;

    int blocksGood = 0, blocksBad = 0, chunks = 0;

    /** "length=N crc=XXXXXXXX" over receivedLength() bytes. */
    std::string describeImage() const;

private:
    std::vector<uint8_t> image;
    std::vector<bool> received;
    std::vector<uint8_t> blockBuffer;
    int currentBlock = -1, nextChunk = 0, lastBlock = -1;
    uint32_t expectedCrc = 0;
};
}
