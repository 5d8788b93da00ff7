#include "update/W9FirmwareTransfer.h"

#include <vector>

namespace
{
/** Reads the image's bytes, or says why it cannot. */
juce::String readImage (const juce::File& imageFile, std::vector<juce::uint8>& image)
{
    image.clear();

    if (imageFile == juce::File() || ! imageFile.exists())
        return "does not exist";

    if (imageFile.isDirectory())
        return "is a folder, not a firmware image";

    juce::FileInputStream input (imageFile);

    if (input.failedToOpen())
        return "could not be read (" + input.getStatus().getErrorMessage() + ")";

    const auto size = input.getTotalLength();

    if (size < W9FirmwareImage::imageBytes)
        return "holds " + juce::String (size) + " bytes, too few for a W9 firmware image (" + juce::String (W9FirmwareImage::imageBytes) + " bytes)";

    image.assign ((size_t) W9FirmwareImage::imageBytes, 0);
    const auto numRead = input.read (image.data(), W9FirmwareImage::imageBytes);

    if (numRead == W9FirmwareImage::imageBytes)
        return {};

    image.clear();

    if (input.getStatus().failed())
        return "could not be read (" + input.getStatus().getErrorMessage() + ")";

    return "could not be read (it ended after " + juce::String (juce::jmax (0, numRead)) + " bytes)";
}

bool sendImage (const DeviceRef<W9Device>& device, const std::vector<juce::uint8>& image, std::atomic<int>& progress,
                UpdateStopRequest* stop, std::atomic<int>* blocksSent, juce::String& whyFailed)
{
    for (int i = 0; i < W9FirmwareImage::blockCount; ++i)
    {
        if (UpdateStopRequest::stopHere (stop))
        {
            whyFailed = "it was stopped between two blocks as the program quit (" + juce::String (i) + " blocks taken)";
            return false;
        }

        auto* w9 = device.get();

        if (w9 == nullptr || ! w9->writeFirmwareBlock (i, image.data() + (size_t) i * W9FirmwareImage::blockBytes))
        {
            whyFailed = "it stopped answering at block " + juce::String (i) + " of 0 to " + juce::String (W9FirmwareImage::blockCount - 1) + " (" + juce::String (i) + " blocks taken); the W9 holds part of an image";
            return false;
        }

        if (blocksSent != nullptr)
            *blocksSent = i + 1;

        progress = i * 100 / (W9FirmwareImage::blockCount - 1);
    }

    return true;
}
}

//==============================================================================
bool isW9FirmwareFileUsable (const juce::File& imageFile)
{
    return whyW9FirmwareFileIsUnusable (imageFile).isEmpty();
}

juce::String whyW9FirmwareFileIsUnusable (const juce::File& imageFile)
{
    std::vector<juce::uint8> image;
    return readImage (imageFile, image);
}

void transferW9Firmware (const DeviceRef<W9Device>& device, const juce::File& imageFile, std::atomic<int>& progress,
                         UpdateStopRequest* stop, std::atomic<int>* blocksSent, juce::String* whyFailed)
{
    progress = 0;
    bool failed = true;
    juce::String why ("it was not in its update mode; nothing was sent");

    if (auto* w9 = device.get(); w9 != nullptr && w9->isInUpdateMode)
    {
        w9->isUpdating = true;
        std::vector<juce::uint8> image;

        if (const auto problem = readImage (imageFile, image); problem.isEmpty())
            failed = ! sendImage (device, image, progress, stop, blocksSent, why);
        else
            why = "the file " + imageFile.getFileName().quoted() + " " + problem + "; nothing was sent";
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
