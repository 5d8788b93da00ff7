#pragma once

#include "base/JuceCore.h"
#include "update/ConfigurationLines.h"

/** The ".SET" file that holds one browser device's configuration: the lines' bytes one after
    the other, the first line the header line.
*/
struct ConfigurationFile
{
    static inline const juce::String headerLine { "# NQP4 Configuration File" };
    static inline const juce::String extension { ".SET" };
    static inline const juce::String pattern { "*.SET" };

    /** True when the name ends in ".SET", in any case. */
    static bool hasConfigurationExtension (const juce::File& file);

    /** Fills lines afresh with the file's lines as stored, bytes unchanged. A line ends at a line
        feed (kept), a CR LF (kept) or a CR alone; a line that does not end in a line feed gets
        one, as each line travels to a device with one. False, with lines empty, unless the file
        ends in ".SET", can be read, its first line is exactly the header line (whatever its
        line end), and every line fits the one frame it travels in (50 bytes with its line feed):
        a file that could only be loaded in part is not loaded at all. A zero byte, which no
        device hands out, or more than maxConfigurationLines lines refuse the file too.
    */
    static bool readConfigurationFile (const juce::File& file, ConfigurationLines& lines);

    /** Writes the lines' bytes one after the other, unchanged and without separators. They go
        to a temporary file beside the target that then replaces it, so a failed write leaves
        any previous file as it was. False for an empty list or a failed write.
    */
    static bool writeConfigurationFile (const ConfigurationLines& lines, const juce::File& file);
};
