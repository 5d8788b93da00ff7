#pragma once

#include "SimulatedDevice.h"

#include <string>
#include <vector>

namespace devsim
{
/** The request log in words, so a test or a person sees which parameters a client read or
    wrote, and in which order: "read 1280", "write 517 3", "block 0", "name 2",
    "read status", ... (one entry per received frame).
*/
namespace SimRequestLog
{
/** One request frame as a line of words. */
std::string describe (const uint8_t* frame);

/** The last count requests a device received (all it keeps when count is negative). */
std::vector<std::string> entries (const SimulatedDevice& device, int count = -1);

/** Fixes the levels a device reports in a meter block, or (with an empty list) lets them
        move again. Block 0 holds the eight input levels, block 1 the eight output levels.
    */
bool setLevels (SimulatedDevice& device, int block, const std::vector<float>& levels);

/** The control commands of this file ("requests DEV [COUNT]", "levels DEV BLOCK auto|V1..V8"),
        given the words of the line and the chosen device; false when the verb is not one of them.
    */
bool runCommand (SimulatedDevice& device, const std::vector<std::string>& words, std::string& answer);
}
}
