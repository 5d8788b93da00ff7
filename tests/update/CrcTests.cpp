#include "update/FirmwareFileFacts.h"
#include "base/IsoHdlcCrc32.h"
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

TEST (Crc, IsoHdlcContinuedInPiecesEqualsOneGo)
{
    const char* text = "The quick brown fox jumps over the lazy dog";
    const auto size = std::strlen (text);

    for (size_t split : { (size_t) 0, (size_t) 1, (size_t) 9, size })
    {
        const auto first = IsoHdlcCrc32::of (text, split);
        EXPECT_EQ (IsoHdlcCrc32::continued (first, text + split, size - split), IsoHdlcCrc32::of (text, size)) << split;
    }

    EXPECT_EQ (IsoHdlcCrc32::of (text, size), 0x414FA339u);
}

TEST (Crc, FileFactsOfAFileLargerThanOneReadPiece)
{
    // Several read pieces and a part of one: the CRC and size are those of the whole file.
    juce::MemoryBlock data ((size_t) FirmwareFileFacts::pieceBytes * 3 + 123);
    juce::Random random (11);

    for (size_t i = 0; i < data.getSize(); ++i)
        data[i] = (char) random.nextInt (256);

    juce::TemporaryFile file (".bin");
    ASSERT_TRUE (file.getFile().replaceWithData (data.getData(), data.getSize()));

    const auto facts = FirmwareFileFacts::of (file.getFile());
    EXPECT_TRUE (facts.readable);
    EXPECT_EQ (facts.size, (juce::int64) data.getSize());
    EXPECT_EQ (facts.crc, IsoHdlcCrc32::of (data.getData(), data.getSize()));
    EXPECT_EQ (facts.describe(), file.getFile().getFileName() + " (" + juce::String ((int) data.getSize()) + " bytes, CRC-32 " + FirmwareFileFacts::crcText (facts.crc) + ")");

    const auto missing = FirmwareFileFacts::of (file.getFile().getSiblingFile ("none.bin"));
    EXPECT_FALSE (missing.readable);
    EXPECT_EQ (missing.describe(), "none.bin (not readable)");
}
