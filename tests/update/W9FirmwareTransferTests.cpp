#include "comms/SimFixture.h"
#include "FirmwareImageMaker.h"
#include "update/W9FirmwareTransfer.h"

#include <thread>

namespace
{
/** A W9 in update mode on the simulator and image files in a temporary folder. */
class W9TransferTest : public zvktest::SimFixture
{
protected:
    juce::File folder = juce::File::createTempFile ("zvk-w9-images");

    void SetUp() override { folder.createDirectory(); }
    void TearDown() override
    {
        folder.deleteRecursively();
        SimFixture::TearDown();
    }

    juce::File writeImage (const std::vector<uint8_t>& bytes)
    {
        auto file = folder.getChildFile ("w9.bin");
        file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }

    /** Runs the transfer on a thread of its own, as the update thread does, and records every
        progress value seen while it ran (sampled, so a few in between may be missed).
    */
    std::vector<int> transfer (W9Device& device, const juce::File& file)
    {
        std::atomic<int> progress { 0 };
        std::atomic<bool> done { false };
        DeviceRef<W9Device> ref (&device);
        std::thread worker ([&] { transferW9Firmware (ref, file, progress); done = true; });
        std::vector<int> seen;

        for (;;)
        {
            const bool finished = done;
            const auto value = progress.load();

            if (seen.empty() || seen.back() != value)
                seen.push_back (value);

            if (finished)
                break;

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        worker.join();
        return seen;
    }

    static std::string imageReport (const std::vector<uint8_t>& image)
    {
        char text[64];
        std::snprintf (text, sizeof (text), "ok length=%zu crc=%08X", image.size(), (unsigned) fwimage::crc32 (image.data(), image.size()));
        return text;
    }
};
}

TEST_F (W9TransferTest, WholeImageArrivesIdentical)
{
    const auto d = addW9 ("w9,update=1");
    auto w9 = connectW9 (d);
    ASSERT_TRUE (w9->readStatus() && w9->isInUpdateMode);
    const auto image = fwimage::w9Image (21);

    const auto seen = transfer (*w9, writeImage (image));

    EXPECT_EQ (seen.back(), -1);
    EXPECT_EQ (simulator.command ("firmware " + std::to_string (d) + " image"), imageReport (image));
    EXPECT_EQ (simulator.command ("firmware " + std::to_string (d)), "ok blocks=95 bad=0 chunks=12160");
    EXPECT_EQ (requestCount (d), 1 + 12255);
    EXPECT_EQ (violations (d), 0);
    EXPECT_FALSE (w9->isUpdating);

    // The last block's header: index 94 of 95, then its CRC.
    const auto frames = framesOf (d);
    const auto last = std::find_if (frames.rbegin(), frames.rend(), [] (auto& f) { return f[8] == 0x03; });
    ASSERT_NE (last, frames.rend());
    const auto crc = fwimage::crc32 (image.data() + 94 * 4096, 4096);
    EXPECT_EQ (std::vector<int> (last->begin() + 13, last->begin() + 21),
               (std::vector<int> { 0x5E, 0, 0x5F, 0, (int) (crc & 0xFF), (int) ((crc >> 8) & 0xFF), (int) ((crc >> 16) & 0xFF), (int) (crc >> 24) }));
}

TEST_F (W9TransferTest, LongerFileSendsItsFirstPart)
{
    const auto d = addW9 ("w9,update=1");
    auto w9 = connectW9 (d);
    ASSERT_TRUE (w9->readStatus());
    auto image = fwimage::w9Image (22, 389120 + 1000);

    EXPECT_EQ (transfer (*w9, writeImage (image)).back(), -1);
    image.resize (389120);
    EXPECT_EQ (simulator.command ("firmware " + std::to_string (d) + " image"), imageReport (image));
}

TEST_F (W9TransferTest, DeviceThatStopsAnsweringInBlock10Fails)
{
    const auto d = addW9 ("w9,update=1,fault=stall-block:10");
    auto w9 = connectW9 (d);
    ASSERT_TRUE (w9->readStatus());

    const auto seen = transfer (*w9, writeImage (fwimage::w9Image (23)));

    ASSERT_GE (seen.size(), 2u);
    EXPECT_EQ (seen.back(), -2);
    EXPECT_EQ (seen[seen.size() - 2], 9);
    EXPECT_FALSE (w9->isConnected());
    EXPECT_FALSE (w9->isUpdating);
    const auto image = fwimage::w9Image (23);
    EXPECT_EQ (simulator.command ("firmware " + std::to_string (d) + " image"),
               imageReport (std::vector<uint8_t> (image.begin(), image.begin() + 10 * 4096)));
}

TEST_F (W9TransferTest, DroppedConnectionFails)
{
    const auto d = addW9 ("w9,update=1,fault=close-after:1000");
    auto w9 = connectW9 (d);
    ASSERT_TRUE (w9->readStatus());

    const auto seen = transfer (*w9, writeImage (fwimage::w9Image (24)));

    EXPECT_EQ (seen.back(), -2);
    EXPECT_EQ (requestCount (d), 1000);
}

TEST_F (W9TransferTest, NothingIsSentForAShortFileOrADeviceOutsideUpdateMode)
{
    // clang-format off
    struct Case { const char* name; const char* device; size_t bytes; };
    // clang-format on

    for (const auto c : { Case { "short file", "w9,update=1", 389119 }, Case { "not in update mode", "w9", 389120 } })
    {
        const auto d = addW9 (c.device);
        auto w9 = connectW9 (d);
        ASSERT_TRUE (w9->readStatus()) << c.name;
        const auto file = writeImage (fwimage::w9Image (25, c.bytes));

        EXPECT_EQ (isW9FirmwareFileUsable (file), c.bytes >= 389120) << c.name;
        EXPECT_EQ (transfer (*w9, file).back(), -2) << c.name;
        EXPECT_EQ (requestCount (d), 1) << c.name;
    }

    EXPECT_FALSE (isW9FirmwareFileUsable (juce::File()));
    EXPECT_FALSE (isW9FirmwareFileUsable (folder));
    EXPECT_FALSE (isW9FirmwareFileUsable (folder.getChildFile ("missing.bin")));
}
