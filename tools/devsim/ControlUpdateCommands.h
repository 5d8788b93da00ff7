#pragma once

#include "SimulatedDevice.h"

#include <string>
#include <vector>

namespace devsim
{
/** The control commands about firmware: "firmware DEV [image]", "flash DEV ADDRESS COUNT [crc]",
    "flashinfo DEV [W0 W1 W2 W3]" and "flashimage DEV [ADDRESS]". words[1] named the device.
    Returns false when the words are none of these.
*/
bool runUpdateCommand (const std::vector<std::string>& words, SimulatedDevice& device, std::string& answer);

/** What a browser device's boot loader finds at a staging address: "valid length=L crc=C
    sections=ID:LENGTH,..." or "invalid REASON".
*/
std::string checkStagedImage (const SimFlash& flash, uint32_t address);
}
