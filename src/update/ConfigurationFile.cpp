#include "update/ConfigurationFile.h"

#include "registry/TreeFiles.h"

bool ConfigurationFile::hasConfigurationExtension (const juce::File& file)
{
    return file.getFileName().endsWithIgnoreCase (extension);
}

bool ConfigurationFile::readConfigurationFile (const juce::File& file, juce::StringArray& lines)
{
    lines.clearQuick();

    if (! hasConfigurationExtension (file) || ! file.existsAsFile())
        return false;

    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return false;

    if (in.readNextLine() != headerLine)
        return false;

    if (! in.setPosition (0))
        return false;

    while (! in.isExhausted())
        lines.add (in.readNextLine() + "\n");

    return true;
}

bool ConfigurationFile::writeConfigurationFile (const juce::StringArray& lines, const juce::File& file)
{
    if (lines.isEmpty())
        return false;

    // Through a temporary file and a rename, like every file the program keeps.
    return TreeFiles::replaceFileContent (file, lines.joinIntoString ({}));
}
