#include "base/CsvText.h"

#include <gtest/gtest.h>

TEST (CsvText, EveryFieldIsQuotedAndAQuoteInsideIsDoubled)
{
    // clang-format off
    struct Case { const char* text; const char* field; };
    const Case cases[] = {
        { "",                     "\"\"" },
        { "Studio A",             "\"Studio A\"" },
        { "Rack 3, left",         "\"Rack 3, left\"" },
        { "the \"main\" unit",    "\"the \"\"main\"\" unit\"" },
        { "two\r\nlines",         "\"two\r\nlines\"" },
        { "\"",                   "\"\"\"\"" },
    };
    // clang-format on

    for (const auto& c : cases)
        EXPECT_EQ (CsvText::field (c.text), juce::String (c.field)) << c.text;
}

TEST (CsvText, ATableIsItsHeaderThenOneCrLfRecordPerRowInUtf8)
{
    const auto text = CsvText::table ({ "Name", "IP" },
                                      { { juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")), "10.0.0.1" },
                                        { "Rack, \"B\"", "" } });

    const std::string bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
    const std::string expected = "\"Name\",\"IP\"\r\n"
                                 "\"Caf\xc3\xa9\",\"10.0.0.1\"\r\n"
                                 "\"Rack, \"\"B\"\"\",\"\"\r\n";

    EXPECT_EQ (bytes, expected);
    EXPECT_EQ (CsvText::table ({ "Name" }, {}), juce::String ("\"Name\"\r\n"));
}
