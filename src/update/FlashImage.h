#pragma once

#include "comms/BrowserDevice.h"

/** Programs a firmware image file into a browser device's flash: the sections at the staging
    area the device names, the header table in front of them, the CRC check and, in the copy
    mode, the copy to the final place. Reports the running section and percent through the
    device's update-section and update-progress values. Runs on the update thread, which holds
    the device's connection for the whole time. Returns false on any failure.
*/
bool flashImage (BrowserDevice& device, const juce::File& imageFile);
