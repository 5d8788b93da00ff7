#include "comms/DeviceText.h"

#include <gtest/gtest.h>

namespace
{
struct Case
{
    const char* what;
    std::vector<juce::uint8> bytes;
    size_t fieldSize;
    DeviceText::Breaks breaks;
    juce::String expected;
};

juce::String fromCodePoints (std::initializer_list<juce::juce_wchar> chars)
{
    juce::String s;

    for (auto c : chars)
        s += juce::String::charToString (c);

    return s;
}
}

TEST (DeviceText, DecodesFieldsFromDevicesSafely)
{
    using B = DeviceText::Breaks;

    // clang-format off
    const Case cases[] =
    {
        { "plain ASCII, terminated",           { 'S', 't', 'u', 'd', 'i', 'o', 0, 'x' }, 8, B::remove, "Studio" },
        { "no terminator: stops at the field", { 'A', 'B', 'C', 'D', 'E', 'F' },         4, B::remove, "ABCD" },
        { "zero field size",                   { 'A' },                                  0, B::remove, "" },
        { "valid UTF-8 kept",                  { 'C', 0xC3, 0xA9, 'l', 'i', 'n', 'e' },  7, B::remove, fromCodePoints ({ 'C', 0xE9, 'l', 'i', 'n', 'e' }) },
        { "invalid UTF-8 read as Latin-1",     { 'G', 0xFC, 'n', 't', 'e', 'r' },        6, B::remove, fromCodePoints ({ 'G', 0xFC, 'n', 't', 'e', 'r' }) },
        { "overlong encoding is not UTF-8",    { 0xC0, 0xAF, 'x' },                      3, B::remove, fromCodePoints ({ 0xC0, 0xAF, 'x' }) },
        { "encoded surrogate is not UTF-8",    { 0xED, 0xA0, 0x80 },                     3, B::remove, fromCodePoints ({ 0xED, 0xA0 }) },
        { "character cut by the field end",    { 'a', 'b', 0xE2, 0x82 },                 4, B::remove, "ab" },
        { "Latin-1 high byte before the zero", { 'C', 'a', 'f', 0xE9, 0, 0 },            6, B::remove, fromCodePoints ({ 'C', 'a', 'f', 0xE9 }) },
        { "UTF-8 lead byte before the zero",   { 'a', 'b', 0xE2, 0xA9, 0 },              5, B::remove, fromCodePoints ({ 'a', 'b', 0xE2, 0xA9 }) },
        { "Latin-1 high byte, zero at last",   { 'O', 'l', 0xE9, 0 },                    4, B::remove, fromCodePoints ({ 'O', 'l', 0xE9 }) },
        { "high byte filling the field",       { 'C', 'a', 'f', 0xE9 },                  4, B::remove, "Caf" },
        { "line feeds and controls removed",   { 'R', 'a', 'c', 'k', '\n', '1', '\r', '\t', 0x07, 0x7F }, 10, B::remove, "Rack1" },
        { "line ends kept in config lines",    { 'A', '=', '1', '\r', '\n', 0x01 },      6, B::keep,   "A=1\r\n" },
        { "Latin-1 C1 controls removed",       { 'x', 0x85, 0x9F, 'y', 0xFF },           5, B::remove, fromCodePoints ({ 'x', 'y', 0xFF }) },
        { "all zero",                          { 0, 0, 0, 0 },                           4, B::remove, "" },
        { "four-byte character",               { 0xF0, 0x9F, 0x8E, 0xA7 },               4, B::remove, fromCodePoints ({ 0x1F3A7 }) },
    };
    // clang-format on

    for (auto& c : cases)
    {
        // The field lives at the end of a heap block of exactly its size, so a read past it
        // would be seen by the address sanitizer.
        std::unique_ptr<juce::uint8[]> field (new juce::uint8[c.fieldSize + 1]);
        auto* start = field.get() + 1;
        std::copy (c.bytes.begin(), c.bytes.begin() + (long) std::min (c.fieldSize, c.bytes.size()), start);

        const auto decoded = DeviceText::decode (start, c.fieldSize, c.breaks);
        EXPECT_EQ (decoded, c.expected) << c.what;
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (decoded.toRawUTF8(), (int) decoded.getNumBytesAsUTF8())) << c.what;
    }
}

TEST (DeviceText, EveryByteSequenceGivesTextThatSurvivesXml)
{
    juce::Random random (99);
    SCOPED_TRACE ("seed 99");

    for (int trial = 0; trial < 500; ++trial)
    {
        juce::uint8 bytes[32];

        for (auto& b : bytes)
            b = (juce::uint8) random.nextInt (256);

        const auto text = DeviceText::decode (bytes, sizeof (bytes));

        juce::XmlElement element ("Device");
        element.setAttribute ("DeviceName", text);
        const auto parsed = juce::parseXML (element.toString());

        ASSERT_NE (parsed, nullptr) << text;
        EXPECT_EQ (parsed->getStringAttribute ("DeviceName"), text);
    }
}

TEST (DeviceText, EncodingCutsOnlyBetweenCharacters)
{
    const auto text = fromCodePoints ({ 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 0xE9, 'z' });
    ASSERT_EQ (text.length(), 16);

    const auto bytes = DeviceText::encode (text, 15);
    EXPECT_EQ (bytes.getSize(), 14u);   // the two bytes of the accented letter do not fit
    EXPECT_EQ (DeviceText::encode ("Studio 1", 15).toString(), "Studio 1");
    EXPECT_EQ (DeviceText::utf8Size (text), 17u);
}
