// The simulator's flash and W9 boot loader: what the firmware tests rely on it to catch.
#include "SimFixture.h"

namespace
{
class SimFirmware : public zvktest::SimFixture
{};

const juce::uint8 zeros[32] {};
const juce::uint8 ones[32] { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
}

TEST_F (SimFirmware, FlashByteProgrammedTwiceWithoutEraseIsAViolation)
{
    const auto d = addBrowser();
    auto device = connectBrowser (d);

    // Programming 0xFF leaves a byte erased; programming it then is fine, programming it again is not.
    ASSERT_TRUE (device->setFlashAddress (0x1000) && device->writeFlashData (ones, 32));
    ASSERT_TRUE (device->setFlashAddress (0x1000) && device->writeFlashData (zeros, 32));
    EXPECT_EQ (violations (d), 0);

    ASSERT_TRUE (device->setFlashAddress (0x1010) && device->writeFlashData (zeros, 4));
    EXPECT_EQ (violations (d), 1);

    // After an erase the sector takes data again.
    ASSERT_TRUE (device->eraseSector (0));
    ASSERT_TRUE (device->setFlashAddress (0x1000) && device->writeFlashData (zeros, 32));
    EXPECT_EQ (violations (d), 1);
    EXPECT_EQ (simulator.command ("flash 0 0x1000 2"), "ok 00 00");
    EXPECT_EQ (simulator.command ("flash 0 0x1000 32 crc").rfind ("ok msb=", 0), 0u);
}

TEST_F (SimFirmware, FlashInformationIsSetPerDevice)
{
    const auto d = addBrowser ("browser,flashmode=2,copy=0,flashbase=0x80000,staging=0x200000");
    auto device = connectBrowser (d);
    juce::uint32 words[4] {};

    ASSERT_TRUE (device->readFlashInformation (words));
    EXPECT_EQ (std::vector<juce::uint32> (words, words + 4), (std::vector<juce::uint32> { 0x80000, 0, 2, 0x200000 }));

    EXPECT_EQ (simulator.command ("flashinfo 0 0 1 3 0x300000"), "ok 0x00000000 0x00000001 0x00000003 0x00300000");
    ASSERT_TRUE (device->readFlashInformation (words));
    EXPECT_EQ (words[3], 0x300000u);
    EXPECT_EQ (simulator.command ("flashimage 0"), "ok invalid no table mark");
}

TEST_F (SimFirmware, W9LoaderChecksChunkOrderAndBlockCrc)
{
    const auto d = addW9 ("w9,update=1");
    auto w9 = connectW9 (d);
    juce::uint8 chunk[32] {};

    ASSERT_TRUE (w9->sendFirmwareBlockHeader (0, 95, 0x12345678));
    ASSERT_TRUE (w9->sendFirmwareChunk (1, chunk));
    EXPECT_EQ (violations (d), 1);

    ASSERT_TRUE (w9->sendFirmwareBlockHeader (0, 95, 0x12345678));

    for (int c = 0; c < 128; ++c)
        ASSERT_TRUE (w9->sendFirmwareChunk (c, chunk));

    EXPECT_EQ (simulator.command ("firmware 0"), "ok blocks=0 bad=1 chunks=129");
    EXPECT_EQ (simulator.command ("firmware 0 image"), "ok length=0 crc=00000000");
}
