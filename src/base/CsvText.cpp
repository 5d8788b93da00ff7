#include "base/CsvText.h"

namespace CsvText
{
juce::String field (const juce::String& text)
{
    return "\"" + text.replace ("\"", "\"\"") + "\"";
}

juce::String record (const juce::StringArray& fields)
{
    juce::String line;

    for (int i = 0; i < fields.size(); ++i)
        line << (i > 0 ? "," : "") << field (fields[i]);

    return line + "\r\n";
}

juce::String table (const juce::StringArray& header, const std::vector<juce::StringArray>& rows)
{
    juce::MemoryOutputStream text;
    text << record (header);

    for (const auto& row : rows)
        text << record (row);

    return text.toUTF8();
}
}
