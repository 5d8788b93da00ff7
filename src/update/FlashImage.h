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

    stop, if given, is looked at until the new image is wholly staged: before the flash
    information is asked for, and before each erase and each write of the sections. Up to then
    the device's staging area holds no header table, so nothing there can be taken for an image
    and stopping leaves the device as a lost connection would; the run then fails. From the
    header table on (table, CRC, copy to the final area) the run goes on to its end: cutting it
    there could leave the device without a working image.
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
