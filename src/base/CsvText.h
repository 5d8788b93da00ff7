#pragma once

#include "base/JuceCore.h"

/** Comma-separated text as RFC 4180 has it: every field quoted, a quote inside a field
    doubled, records ended by CR LF, the header first. Spreadsheets open it as it is.
*/
namespace CsvText
{
/** One field, quoted. */
juce::String field (const juce::String& text);

/** One record, its CR LF included. */
juce::String record (const juce::StringArray& fields);

/** The header and the rows, each row one record. */
juce::String table (const juce::StringArray& header, const std::vector<juce::StringArray>& rows);
}
