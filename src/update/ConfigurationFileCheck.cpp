#include "update/ConfigurationFileCheck.h"

#include "comms/BrowserDevice.h"
#include "update/ConfigurationFile.h"

juce::String ConfigurationFileCheck::problemWith (const juce::File& file)
{
    const auto name = file.getFileName().quoted();

    if (! ConfigurationFile::hasConfigurationExtension (file))
        return "the file " + name + " is no configuration file (its name does not end in " + ConfigurationFile::extension + ")";

    juce::MemoryBlock data;

    if (! file.existsAsFile() || ! file.loadFileAsData (data))
        return "the file " + name + " could not be read";

    // The bytes as they are stored: a line's size on the wire is its size in the file.
    const auto* bytes = static_cast<const char*> (data.getData());
    const auto size = data.getSize();
    const int maxBytes = BrowserDevice::configurationLineBytes - 1;   // the line feed is added
    size_t start = 0;

    for (int lineNumber = 1; start < size; ++lineNumber)
    {
        size_t end = start;

        while (end < size && bytes[end] != '\n')
            ++end;

        auto length = end - start;

        if (length > 0 && bytes[start + length - 1] == '\r')
            --length;

        if (lineNumber == 1 && juce::String::fromUTF8 (bytes + start, (int) length) != ConfigurationFile::headerLine)
            return "the file " + name + " does not open with the line " + ConfigurationFile::headerLine.quoted();

        if ((int) length > maxBytes)
            return "line " + juce::String (lineNumber) + " of " + name + " holds " + juce::String ((int) length) + " bytes, more than the " + juce::String (maxBytes) + " a line may hold";

        start = end + 1;
    }

    if (size == 0)
        return "the file " + name + " is empty";

    return {};
}
