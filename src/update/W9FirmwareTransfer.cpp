#include "update/W9FirmwareTransfer.h"

void transferW9Firmware (const DeviceRef<W9Device>&, const juce::File&, std::atomic<int>& progress)
{
    progress = -2;
}
