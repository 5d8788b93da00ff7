// Feeds arbitrary image files (header, raw and Intel HEX sections) to flashImage against a
// browser device whose flash lives in memory. The first input byte picks the device's mode and
// copy switch, so every stage is reached; the rest is the file.
#include "update/FlashImage.h"
#include "update/MemoryFlashDevice.h"

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    static const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("zvk_fuzz_image_" + juce::String (getpid()) + ".bin");

    if (! file.replaceWithData (data + 1, size - 1))
        return 0;

    zvktest::MemoryFlashDevice device;
    device.words[1] = data[0] & 1;
    device.words[2] = (juce::uint32) ((data[0] >> 1) & 3);
    device.words[3] = (data[0] & 0x80) != 0 ? 0x43FF80u : 0x400000u;   // staging near a sector's end

    FlashUpdateReporter quiet (nullptr);
    flashImage (device, file, quiet);
    return 0;
}
