#include "update/FirmwareImageHeader.h"

#include <gtest/gtest.h>

namespace
{
struct Parsed
{
    bool ok = false;
    FirmwareImageHeader header;
    int nextByte = -1;   // the first byte after the header, -1 at the end of the file
};

Parsed parse (const std::string& text)
{
    juce::MemoryInputStream input (text.data(), text.size(), false);
    ImageWindow window (input);
    Parsed result;
    window.load ((int) juce::jmin ((juce::int64) ImageWindow::size, window.fileRemaining()));
    result.ok = result.header.parse (window);

    if (result.ok && window.keepAhead (1) && window.unread() > 0)
        result.nextByte = window.peek (0);

    return result;
}

std::vector<int> entry (const FirmwareImageHeader& header, int k)
{
    const auto* e = header.getTable() + 16 + 16 * k;
    return { e, e + 16 };
}
}

TEST (FirmwareImageHeader, TableHoldsOneEntryPerIdentLine)
{
    const auto p = parse ("Test image\r\nIDENT=5 SIZE=1000\r\nIDENT=0 SIZE=10\r\nIDENT=2 SIZE=77\r\nSTART\r\nX");

    ASSERT_TRUE (p.ok);
    ASSERT_EQ (p.header.getNumSections(), 3);
    EXPECT_EQ (p.nextByte, 'X');

    const std::vector<int> fill (9, 0xFF);
    const auto expect = [&] (std::vector<int> head) { head.insert (head.end(), fill.begin(), fill.end()); return head; };

    EXPECT_EQ (entry (p.header, 0), expect ({ 0xAA, 0x55, 5, 0, 0, 0x03, 0xE8 }));
    EXPECT_EQ (entry (p.header, 1), expect ({ 0xAA, 0x55, 0, 0, 0, 0, 10 }));
    EXPECT_EQ (entry (p.header, 2), expect ({ 0xAA, 0x55, 2, 0, 0, 0, 77 }));
    EXPECT_EQ (entry (p.header, 3), std::vector<int> (16, 0xFF));

    const auto* t = p.header.getTable();
    EXPECT_EQ (std::vector<int> (t, t + 16), (std::vector<int> { 0xAA, 0x55, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF }));
}

TEST (FirmwareImageHeader, SixteenthIdentIsIgnored)
{
    std::string text;

    for (int i = 1; i <= 16; ++i)
        text += "IDENT=" + std::to_string (i) + " SIZE=" + std::to_string (100 + i) + "\r\n";

    const auto p = parse (text + "START\r\n");

    ASSERT_TRUE (p.ok);
    EXPECT_EQ (p.header.getNumSections(), 15);
    EXPECT_EQ (p.header.getSection (14).identifier, 15);
    EXPECT_EQ (p.header.getSection (14).length, 115u);
}

TEST (FirmwareImageHeader, LinesReadAsTheFormatSays)
{
    // clang-format off
    struct Case { const char* name; std::string text; int sections; int identifier; juce::uint32 length; };
    // clang-format on

    // clang-format off
    const Case cases[] =
    {
        { "identifier modulo 256",          "IDENT=258 SIZE=4\r\nSTART\r\n",         1, 2,  4 },
        { "non-digits in identifier",       "IDENT=x1y2 SIZE=4\r\nSTART\r\n",        1, 12, 4 },
        { "any separator",                  "IDENT:7 SIZE:9\r\nSTART\r\n",           1, 7,  9 },
        { "no SIZE records nothing",        "IDENT=7\r\nIDENT=8 SIZE=3\r\nSTART\r\n", 1, 8, 3 },
        { "only the first SIZE counts",     "IDENT=7 SIZE=3 SIZE=5\r\nSTART\r\n",    1, 7,  3 },
        { "line feed alone ends a line",    "IDENT=7\nSIZE=3\r\nSTART\r\n",          0, 0,  0 },
        { "text before START ignored",      "SIZE=9 STAR IDEN\r\nIDENT=1 SIZE=2\r\nSTART here\r\n", 1, 1, 2 },
        { "long header across refills",     std::string (700, '#') + "\r\nIDENT=3 SIZE=6\r\n" + std::string (300, '-') + "START\r\n", 1, 3, 6 },
    };
    // clang-format on

    for (auto& c : cases)
    {
        const auto p = parse (c.text + "Z");
        ASSERT_TRUE (p.ok) << c.name;
        EXPECT_EQ (p.nextByte, 'Z') << c.name;
        ASSERT_EQ (p.header.getNumSections(), c.sections) << c.name;

        if (c.sections > 0)
        {
            EXPECT_EQ (p.header.getSection (0).identifier, c.identifier) << c.name;
            EXPECT_EQ (p.header.getSection (0).length, c.length) << c.name;
        }
    }
}

TEST (FirmwareImageHeader, FileEndingInsideTheHeaderFails)
{
    for (const auto* text : { "", "IDENT=1 SIZE=5\r\n", "IDENT=1 SIZE=5\r\nSTART", "IDENT=1 SIZE=5\r\nSTART\r",
                              "IDENT=1 SIZE=5", "IDENT=1", "IDENT=1 SIZE=99999999999\r\nSTART\r\n" })
        EXPECT_FALSE (parse (text).ok) << juce::String (text).replace ("\r\n", "|");
}
