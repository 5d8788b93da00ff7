#pragma once

#include "comms/BrowserDevice.h"
#include "update/FlashUpdateReporter.h"
#include "update/UpdateStopRequest.h"

/** Programs a firmware image file into a browser device's flash: the sections at the staging
    area the device names, the header table in front of them, the CRC check and, in the copy
    mode, the copy to the final place. Reports the running section and percent through the
    device's update-section and update-progress values, which change on the message thread
    (see FlashUpdateReporter). Runs on the update thread, which holds the device's connection
    for the whole time. Returns false on any failure, including a connection lost after the
    sections were written: the device then holds no complete image.
*/
bool flashImage (BrowserDevice& device, const juce::File& imageFile, UpdateStopRequest* stop = nullptr);

/** The same, reporting through the given reporter.

    stop, if given, is looked at wherever stopping leaves the device as a lost connection would
    and its running image untouched: before the flash information is asked for, before each
    erase and each write of the sections (the staging area has no header table yet), and
    before each read of the CRC check (the table is there, its CRC not yet). The run then
    fails. Writing the header table, writing the CRC and copying the image to its final area
    are never cut: a half-written table or final area could leave the device without a working
    image.
*/
bool flashImage (BrowserDevice& device, const juce::File& imageFile, FlashUpdateReporter& reporter,
                 UpdateStopRequest* stop = nullptr);

/** The receive timeouts of a flash update: the device may take long to answer its flash
    information (it prepares the flash first); every later answer comes sooner.
*/
struct FlashImageTimeouts
{
    static constexpr int flashInformationMs = 30000;
    static constexpr int afterFlashInformationMs = 5000;
};
