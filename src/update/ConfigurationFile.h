#pragma once

#include "registry/JuceCore.h"

/** The ".SET" file that holds one browser device's configuration: one configuration line per
    text line, the first of them the header line.
*/
struct ConfigurationFile
{
    static inline const juce::String headerLine { "# NQP4 Configuration File" };
    static inline const juce::String extension { ".SET" };
    static inline const juce::String pattern { "*.SET" };

    /** True when the name ends in ".SET", in any case. */
    static bool hasConfigurationExtension (const juce::File& file);

    /** Fills lines afresh with every line of the file, each with one line feed added (line
        endings as stored are removed). False, with lines empty, unless the file ends in ".SET",
        can be read, and its first line is exactly the header line.
    */
    static bool readConfigurationFile (const juce::File& file, juce::StringArray& lines);

    /** Writes the texts one after the other, unchanged and without separators, in UTF-8. The
        text goes to a temporary file beside the target that then replaces it, so a failed
        write leaves any previous file as it was. False for an empty list or a failed write.
    */
    static bool writeConfigurationFile (const juce::StringArray& lines, const juce::File& file);
};
