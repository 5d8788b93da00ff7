#include "update/IsoHdlcCrc32.h"
#include "update/MsbFirstCrc32.h"

#include <gtest/gtest.h>

TEST (Crc, MsbFirstGoldenValue)
{
    EXPECT_EQ (MsbFirstCrc32::of ("abc", 3), 0xB7051F63u);
    EXPECT_EQ (MsbFirstCrc32::of ("", 0), 0xFFFFFFFFu);
}

TEST (Crc, MsbFirstFedInPiecesEqualsOneGo)
{
    const char* text = "The quick brown fox jumps over the lazy dog";
    const auto size = std::strlen (text);
    MsbFirstCrc32 crc;

    for (size_t i = 0; i < size; i += 7)
        crc.feed (reinterpret_cast<const juce::uint8*> (text) + i, juce::jmin ((size_t) 7, size - i));

    EXPECT_EQ (crc.getValue(), MsbFirstCrc32::of (text, size));
}

TEST (Crc, IsoHdlcCheckValue)
{
    EXPECT_EQ (IsoHdlcCrc32::of ("123456789", 9), 0xCBF43926u);
    EXPECT_EQ (IsoHdlcCrc32::of ("", 0), 0u);
}
