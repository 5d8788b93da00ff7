#pragma once

#include "SimulatedDevice.h"

#include <string>
#include <vector>

namespace devsim
{
/** The W9's selections that take only some values (routing, sync source, silence detection,
    GPI assignments), and the control commands for its presets.
*/
namespace SimW9Settings
{
/** What is wrong with writing value to a W9 parameter; empty when the W9 takes it. */
std::string checkWrite (int number, float value);

/** "presetname DEV P [TEXT...]" (shows or sets preset P's name; TEXT's bytes as they go on
    the wire, at most 16) and "presets DEV" (one line per preset: number, GPI, name).
    False when the words are none of these.
*/
bool runCommand (SimulatedDevice& device, const std::string& line, const std::vector<std::string>& words,
                 std::string& answer);
}
}
