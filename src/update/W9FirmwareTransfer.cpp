#include "update/W9FirmwareTransfer.h"

#include <vector>

bool isW9FirmwareFileUsable (const juce::File& imageFile)
{
    return imageFile != juce::File() && imageFile.existsAsFile() && imageFile.getSize() >= W9FirmwareImage::imageBytes && imageFile.hasReadAccess();
}

namespace
{
bool readImage (const juce::File& imageFile, std::vector<juce::uint8>& image)
{
    if (! isW9FirmwareFileUsable (imageFile))
        return false;

    juce::FileInputStream input (imageFile);

    if (! input.openedOk())
        return false;

    image.assign ((size_t) W9FirmwareImage::imageBytes, 0);
    return input.read (image.data(), W9FirmwareImage::imageBytes) == W9FirmwareImage::imageBytes;
}

bool sendImage (const DeviceRef<W9Device>& device, const std::vector<juce::uint8>& image, std::atomic<int>& progress,
                juce::String& whyFailed)
{
    for (int i = 0; i < W9FirmwareImage::blockCount; ++i)
    {
        auto* w9 = device.get();

        if (w9 == nullptr || ! w9->writeFirmwareBlock (i, image.data() + (size_t) i * W9FirmwareImage::blockBytes))
        {
            whyFailed = "it stopped answering at block " + juce::String (i) + " of 0 to " + juce::String (W9FirmwareImage::blockCount - 1) + " (" + juce::String (i) + " blocks taken); the W9 holds part of an image";
            return false;
        }

        progress = i * 100 / (W9FirmwareImage::blockCount - 1);
    }

    return true;
}
}

void transferW9Firmware (const DeviceRef<W9Device>& device, const juce::File& imageFile, std::atomic<int>& progress,
                         juce::String* whyFailed)
{
    progress = 0;
    bool failed = true;
    juce::String why ("it was not in its update mode; nothing was sent");

    if (auto* w9 = device.get(); w9 != nullptr && w9->isInUpdateMode)
    {
        w9->isUpdating = true;
        std::vector<juce::uint8> image;

        if (readImage (imageFile, image))
            failed = ! sendImage (device, image, progress, why);
        else
            why = "the file " + imageFile.getFileName().quoted() + " could not be read; nothing was sent";
    }

    if (auto* w9 = device.get())
        w9->isUpdating = false;
    else
    {
        failed = true;
        why = "the device was removed from the list during the update";
    }

    if (failed && whyFailed != nullptr)
        *whyFailed = why;

    progress = failed ? -2 : -1;
}
