#include "update/ConfigurationFile.h"

#include "comms/BrowserDevice.h"
#include "registry/TreeFiles.h"

namespace
{
/** Splits a file's bytes into lines as readConfigurationFile describes, refusing as it goes. */
class LineSplitter
{
public:
    explicit LineSplitter (ConfigurationLines& output) : lines (output) {}

    bool take (const char* bytes, size_t numBytes)
    {
        for (size_t i = 0; i < numBytes && ok; ++i)
            take (bytes[i]);

        return ok;
    }

    bool finish()
    {
        if (ok && (afterCR || ! line.empty()))
            endLine (false);

        return ok;
    }

private:
    void take (char c)
    {
        if (afterCR)
        {
            afterCR = false;

            if (c == '\n')
            {
                line += c;
                endLine (true);
                return;
            }

            endLine (false);
        }

        if (c == '\0')
        {
            ok = false;
            return;
        }

        line += c;

        if (c == '\n')
            endLine (true);
        else if (c == '\r')
            afterCR = true;
        else if (line.size() >= (size_t) BrowserDevice::configurationLineBytes)
            ok = false;   // with the line feed still to come, it cannot fit one frame
    }

    void endLine (bool endsInLineFeed)
    {
        if (endsInLineFeed)
            line.pop_back();

        // The header line is compared without its line end, whichever it has.
        if (lines.empty())
        {
            auto text = line;

            if (! text.empty() && text.back() == '\r')
                text.pop_back();

            ok = text == ConfigurationFile::headerLine.toStdString();
        }

        line += '\n';
        ok = ok && line.size() <= (size_t) BrowserDevice::configurationLineBytes && lines.size() < maxConfigurationLines;

        if (ok)
            lines.push_back (std::move (line));

        line.clear();
    }

    ConfigurationLines& lines;
    std::string line;
    bool afterCR = false, ok = true;
};
}

bool ConfigurationFile::hasConfigurationExtension (const juce::File& file)
{
    return file.getFileName().endsWithIgnoreCase (extension);
}

bool ConfigurationFile::readConfigurationFile (const juce::File& file, ConfigurationLines& lines)
{
    lines.clear();

    if (! hasConfigurationExtension (file) || ! file.existsAsFile())
        return false;

    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return false;

    ConfigurationLines read;
    LineSplitter splitter (read);
    char buffer[4096];

    for (;;)
    {
        const auto numRead = in.read (buffer, (int) sizeof (buffer));

        // A failed read gives no bytes and a failed status: the file's end is not known.
        if (in.getStatus().failed())
            return false;

        if (numRead <= 0)
            break;

        if (! splitter.take (buffer, (size_t) numRead))
            return false;
    }

    // An empty file has no header line.
    if (! splitter.finish() || read.empty())
        return false;

    lines = std::move (read);
    return true;
}

bool ConfigurationFile::writeConfigurationFile (const ConfigurationLines& lines, const juce::File& file)
{
    if (lines.empty())
        return false;

    std::string bytes;

    for (const auto& line : lines)
        bytes += line;

    // Through a temporary file and a rename, like every file the program keeps.
    return TreeFiles::replaceFileContent (file, bytes.data(), bytes.size());
}
