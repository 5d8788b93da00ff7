#include "SimW9Loader.h"

#include "SimFlash.h"
#include "SimFrame.h"

#include <cstdio>
#include <cstring>

namespace devsim
{
SimW9Loader::SimW9Loader()
    : image ((size_t) blockCount * blockBytes, 0xFF), received ((size_t) blockCount, false)
{
}

SimW9Loader::Result SimW9Loader::blockHeader (const uint8_t* frame, bool inUpdateMode)
{
    Result result;
    const auto* d = frame + SimFrame::dataOffset;
    const int index = SimFrame::get16 (d);
    const int count = SimFrame::get16 (d + 2);

    if (! inUpdateMode)
        result.violations.push_back ("firmware block header outside update mode");

    if (currentBlock >= 0)
        result.violations.push_back ("firmware block " + std::to_string (index) + " announced while block " + std::to_string (currentBlock) + " had " + std::to_string (nextChunk) + " of 128 chunks");

    if (count != blockCount || index >= blockCount)
        result.violations.push_back ("firmware block header: block " + std::to_string (index) + " of " + std::to_string (count));

    // Once a transfer has begun it runs upwards block by block; starting again at 0 is a new one.
    if (lastBlock >= 0 && index != 0 && index != lastBlock + 1)
        result.violations.push_back ("firmware block " + std::to_string (index) + " out of order (expected " + std::to_string (lastBlock + 1) + ")");

    currentBlock = index < blockCount ? index : -1;
    lastBlock = index;
    expectedCrc = SimFrame::get32 (d + 4);
    nextChunk = 0;
    blockBuffer.assign (blockBytes, 0);
    return result;
}

SimW9Loader::Result SimW9Loader::chunk (const uint8_t* frame, bool inUpdateMode)
{
    Result result;
    const int index = SimFrame::get16 (frame + 9);
    const int lastFlag = frame[11];
    ++chunks;

    if (! inUpdateMode)
        result.violations.push_back ("firmware chunk outside update mode");

    if (lastFlag != (index == chunksPerBlock - 1 ? 1 : 0))
        result.violations.push_back ("firmware chunk " + std::to_string (index) + " with last-chunk flag " + std::to_string (lastFlag));

    if (currentBlock < 0 || index != nextChunk)
    {
        result.violations.push_back ("firmware chunk " + std::to_string (index) + " out of order (expected " + std::to_string (nextChunk) + (currentBlock < 0 ? ", no block announced)" : ")"));
        return result;
    }

    if (currentBlock == stallBlock && index == chunksPerBlock / 2)
        result.stopAnswering = true;

    std::memcpy (blockBuffer.data() + (size_t) index * 32, frame + SimFrame::dataOffset, 32);
    ++nextChunk;

    if (index == chunksPerBlock - 1)
    {
        if (blockCrc (blockBuffer.data(), blockBuffer.size()) == expectedCrc)
        {
            ++blocksGood;
            std::memcpy (image.data() + (size_t) currentBlock * blockBytes, blockBuffer.data(), blockBytes);
            received[(size_t) currentBlock] = true;
        }
        else
        {
            ++blocksBad;
            result.violations.push_back ("firmware block " + std::to_string (currentBlock) + ": CRC mismatch");
        }

        currentBlock = -1;
    }

    return result;
}

size_t SimW9Loader::receivedLength() const
{
    size_t blocks = 0;

    while (blocks < received.size() && received[blocks])
        ++blocks;

    return blocks * blockBytes;
}

std::string SimW9Loader::describeImage() const
{
    const auto length = receivedLength();
    char text[64];
    std::snprintf (text, sizeof (text), "length=%zu crc=%08X", length, (unsigned) blockCrc (image.data(), length));
    return text;
}
}
