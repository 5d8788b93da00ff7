// The firmware side of a simulated device: a browser device's flash commands and the W9's
// boot loader. Kept apart from the rest of the device's answers.
#include "SimulatedDevice.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace devsim
{
namespace
{
std::string hex32 (uint32_t value)
{
    char text[16];
    std::snprintf (text, sizeof (text), "0x%08X", (unsigned) value);
    return text;
}
}

void SimulatedDevice::handleFirmware (const uint8_t* frame, Outcome& outcome)
{
    w9Loader.stallBlock = faults.stallBlock;
    const auto result = frame[8] == 0x03 ? w9Loader.blockHeader (frame, updateMode)
                                         : w9Loader.chunk (frame, updateMode);

    for (auto& v : result.violations)
        addViolation (v);

    // The device hangs: this request and every later one go unanswered.
    if (result.stopAnswering)
        faults.silent = true;

    outcome.hasReply = true;
    outcome.reply = reply (frame, nullptr, 0);
}

void SimulatedDevice::restarted (bool intoUpdateMode)
{
    updateMode = intoUpdateMode;

    // Out of its update mode with a whole image taken, it runs (and reports) the new firmware.
    if (! intoUpdateMode && config.reportsNewFirmware && w9Loader.blocksGood >= SimW9Loader::blockCount)
        std::copy (std::begin (config.newFirmware), std::end (config.newFirmware), std::begin (config.firmware));
}

void SimulatedDevice::handleFlash (const uint8_t* frame, Outcome& outcome)
{
    uint8_t data[SimFrame::size] = {};
    const auto* d = frame + SimFrame::dataOffset;
    size_t dataSize = 0;

    switch (frame[8])
    {
        case 0x38:
            for (int w = 0; w < 4; ++w)
                SimFrame::put32 (data + 4 * w, flashInfo[w]);

            dataSize = 16;
            break;

        case 0x81:
        {
            const auto sector = (uint32_t) SimFrame::get16 (frame + 9);

            if (frame[11] != 1)
                addViolation ("erase: byte 9 is " + std::to_string (frame[11]) + ", not 1");

            if (! flash.erase (sector))
                addViolation ("erase: no sector " + std::to_string (sector));

            break;
        }

        case 0x83:
            flashAddress = SimFrame::get32 (d);
            break;

        case 0x84:
        case 0x85:
        {
            const auto n = std::min<uint32_t> (32, frame[7]);

            if (! flash.contains (flashAddress, n))
            {
                addViolation ("flash access beyond the end of flash at " + hex32 (flashAddress));
            }
            else if (frame[8] == 0x84)
            {
                const auto twice = flash.program (flashAddress, d, n);

                if (! twice.empty())
                    addViolation ("flash write to " + hex32 (twice.front()) + " (" + std::to_string (twice.size()) + " bytes) not erased since its last write");
            }
            else
            {
                flash.read (flashAddress, data, n);
                dataSize = n;
            }

            flashAddress += n;
            outcome.hasReply = true;
            outcome.reply = reply (frame, data, dataSize, frame[7]);
            return;
        }

        default:
            return;
    }

    outcome.hasReply = true;
    outcome.reply = reply (frame, data, dataSize);
}
}
