#pragma once

#include "comms/DeviceRef.h"
#include "comms/W9Device.h"
#include "update/UpdateStopRequest.h"

#include <atomic>

/** The W9's firmware image: 95 blocks of 4096 bytes, each sent as 128 chunks of 32 bytes. */
struct W9FirmwareImage
{
    static constexpr int blockBytes = 4096;
    static constexpr int blockCount = 95;
    static constexpr int chunkBytes = 32;
    static constexpr int imageBytes = blockBytes * blockCount;   // 389,120
};

/** Whether the file can be sent to a W9 at all: an existing, readable file of at least
    389,120 bytes (only the first 389,120 are sent). A shorter file would leave part of the
    device's flash undefined, so it is refused before anything is sent.
*/
bool isW9FirmwareFileUsable (const juce::File& imageFile);

/** What keeps the file from being sent to a W9, worded to follow "The file "NAME" " (for
    example "could not be read (Permission denied)"), or an empty text when it can be sent.
    The first 389,120 bytes are read to find out.
*/
juce::String whyW9FirmwareFileIsUnusable (const juce::File& imageFile);

/** The body of a W9 update thread: reads the image file and sends it block by block to a W9
    that runs its update mode. progress goes from 0 to 100 while it runs and ends at -1 for
    success or -2 for failure. Nothing is sent, and the end is -2, when the device is not in its
    update mode or the file is not usable (see isW9FirmwareFileUsable).

    stop, if given, is looked at before each block: a block is sent whole or not at all (the
    W9 checks each block on its own), so a transfer asked to stop ends between two blocks, at
    -2. blocksSent, if given, counts the blocks the device has taken. whyFailed, if given,
    receives why a failed transfer stopped ("it stopped answering at block 10 ...").
*/
void transferW9Firmware (const DeviceRef<W9Device>& device, const juce::File& imageFile,
                         std::atomic<int>& progress, UpdateStopRequest* stop = nullptr,
                         std::atomic<int>* blocksSent = nullptr, juce::String* whyFailed = nullptr);
