#include "comms/SimFixture.h"
#include "FirmwareImageMaker.h"
#include "MemoryFlashDevice.h"
#include "support/TestHelpers.h"
#include "update/FlashImage.h"

#include <thread>

namespace
{
using Bytes = std::vector<uint8_t>;
using Steps = std::vector<std::pair<juce::String, int>>;

constexpr uint32_t staging = 0x400000;
constexpr uint32_t sector = 262144;

/** A browser device on the simulator and image files in a temporary folder. */
class FlashImageTest : public zvktest::SimFixture
{
protected:
    juce::File folder = juce::File::createTempFile ("zvk-images");

    void SetUp() override { folder.createDirectory(); }
    void TearDown() override
    {
        folder.deleteRecursively();
        SimFixture::TearDown();
    }

    juce::File writeImage (const Bytes& bytes, const juce::String& name = "image.bin")
    {
        auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }

    /** Flashes the file into device d; steps gets every (section, percent) reported. */
    bool flash (int d, const juce::File& file, Steps* steps = nullptr)
    {
        auto device = connectBrowser (d);
        EXPECT_TRUE (device->isConnected());
        FlashUpdateReporter reporter (nullptr, [steps] (const juce::String& s, int p) {
            if (steps != nullptr)
                steps->push_back ({ s, p });
        });

        return flashImage (*device, file, reporter);
    }

    Bytes flashBytes (int d, uint32_t address, uint32_t count)
    {
        return onDevice (d, [=] (devsim::SimulatedDevice& sim) { return sim.flash.read (address, count); });
    }

    std::string command (const std::string& line) { return simulator.command (line); }

    static std::string stagedReport (const std::vector<fwimage::Section>& sections)
    {
        const auto staged = fwimage::stagedImage (sections);
        char crc[16];
        std::snprintf (crc, sizeof (crc), "%02X%02X%02X%02X", staged[6], staged[7], staged[8], staged[9]);
        std::string list;

        for (auto& s : sections)
            list += (list.empty() ? "" : ",") + std::to_string (s.identifier) + ":" + std::to_string (s.kind == fwimage::Section::Kind::skipped ? 0 : s.binary.size());

        return "ok valid length=" + std::to_string (staged.size()) + " crc=" + crc + " sections=" + list;
    }

    static juce::String lastSection (const Steps& steps) { return steps.empty() ? juce::String() : steps.back().first; }

    static bool sawSection (const Steps& steps, const juce::String& s)
    {
        return std::any_of (steps.begin(), steps.end(), [&] (auto& step) { return step.first == s; });
    }
};

std::vector<fwimage::Section> exampleSections()
{
    // The three kinds together: raw with identifier 5, a skipped one, Intel HEX.
    return { fwimage::rawSection (5, fwimage::randomBytes (1000, 1)),
             fwimage::skippedSection (fwimage::randomBytes (10, 2)),
             fwimage::hexSection (fwimage::randomBytes (3000, 3)) };
}
}

//==============================================================================
TEST_F (FlashImageTest, EveryModeLeavesTheTableSectionsAndCrcInFlash)
{
    // clang-format off
    struct Case { uint32_t mode, copy; bool copies; };
    // clang-format on

    for (const auto c : { Case { 1, 0, false }, Case { 2, 1, false }, Case { 3, 0, false }, Case { 3, 1, true } })
    {
        SCOPED_TRACE ("mode " + std::to_string (c.mode) + " copy " + std::to_string (c.copy));
        const auto d = addBrowser ("browser,flashmode=" + std::to_string (c.mode) + ",copy=" + std::to_string (c.copy) + ",flashbase=0x100000");
        const auto sections = exampleSections();
        Steps steps;

        ASSERT_TRUE (flash (d, writeImage (fwimage::browserImage (sections)), &steps));

        const auto expected = fwimage::stagedImage (sections);
        EXPECT_EQ (command ("flashimage " + std::to_string (d)), stagedReport (sections));
        EXPECT_EQ (flashBytes (d, staging, (uint32_t) expected.size()), expected);
        EXPECT_EQ (violations (d), 0);

        // The final area starts two sectors after the one holding word 0.
        const auto finalArea = flashBytes (d, 0x100000 + 2 * sector, (uint32_t) expected.size());
        EXPECT_EQ (finalArea == expected, c.copies);

        if (! c.copies)
        {
            EXPECT_EQ (finalArea, Bytes (expected.size(), 0xFF));
        }

        EXPECT_EQ (lastSection (steps), c.mode == 3 ? "Copying Flash" : "CRC check");
        EXPECT_TRUE (sawSection (steps, "Update") && sawSection (steps, "Transfer To Flash") && sawSection (steps, "MCS To Flash"));
    }
}

TEST_F (FlashImageTest, AStopIsTakenWhileTheImageIsStagedOrCheckedNeverWhileItIsCopied)
{
    // clang-format off
    struct Case { const char* stopIn; bool stops; };
    const Case cases[] =
    {
        { "Update",            true  },   // before the flash information is asked for
        { "Transfer To Flash", true  },
        { "MCS To Flash",      true  },
        { "CRC check",         true  },   // the table is there, its CRC not yet
        { "Copying Flash",     false },   // the final area is being overwritten
    };
    // clang-format on

    const auto sections = exampleSections();
    const auto file = writeImage (fwimage::browserImage (sections));
    const auto expected = fwimage::stagedImage (sections);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stopIn);
        const auto d = addBrowser ("browser,flashmode=3,copy=1,flashbase=0x100000");
        auto device = connectBrowser (d);

        UpdateStopRequest stop;
        FlashUpdateReporter reporter (nullptr, [&] (const juce::String& section, int) {
            if (section == c.stopIn)
                stop.request();
        });

        EXPECT_EQ (flashImage (*device, file, reporter, &stop), ! c.stops);
        EXPECT_TRUE (stop.isRequested());
        EXPECT_EQ (stop.wasHonoured(), c.stops);

        // A stopped update leaves no image that reads as finished, and the final area as it was.
        const auto report = command ("flashimage " + std::to_string (d));
        EXPECT_EQ (report.rfind ("ok valid", 0) == 0, ! c.stops) << report;
        EXPECT_EQ (flashBytes (d, 0x100000 + 2 * sector, (uint32_t) expected.size()) == expected, ! c.stops);

        if (c.stops)
        {
            EXPECT_EQ (flashBytes (d, 0x100000 + 2 * sector, 256), Bytes (256, 0xFF));
        }

        EXPECT_EQ (violations (d), 0);
    }
}

TEST_F (FlashImageTest, ProgressRunsToTheEndOfEachStage)
{
    const auto d = addBrowser();
    Steps steps;
    const auto image = fwimage::browserImage ({ fwimage::rawSection (1, fwimage::randomBytes (300000, 4)) });

    ASSERT_TRUE (flash (d, writeImage (image), &steps));

    for (const auto* section : { "Transfer To Flash", "CRC check" })
    {
        std::vector<int> percents;

        for (auto& s : steps)
            if (s.first == section)
                percents.push_back (s.second);

        ASSERT_FALSE (percents.empty()) << section;
        EXPECT_EQ (percents.front(), 0) << section;
        EXPECT_EQ (percents.back(), 100) << section;
        EXPECT_TRUE (std::is_sorted (percents.begin(), percents.end())) << section;
    }

    // Copying: one step per sector of the staged image (two of them here).
    EXPECT_EQ (steps.back(), (std::pair<juce::String, int> ("Copying Flash", 50)));
}

TEST_F (FlashImageTest, ShortSectionIsWrittenStraightFromTheWindow)
{
    const auto d = addBrowser ("browser,flashmode=1");
    const auto bytes = fwimage::randomBytes (40, 5);

    ASSERT_TRUE (flash (d, writeImage (fwimage::browserImage ({ fwimage::rawSection (9, bytes) }))));

    // After the flash information and the erase: one address, then 32 + 8 bytes.
    const auto requests = requestsOf (d);
    ASSERT_GE (requests.size(), 6u);
    EXPECT_EQ (requests[0].first, 0x38);
    EXPECT_EQ (requests[1], (std::pair<int, int> (0x81, (int) (staging / sector))));
    EXPECT_EQ (requests[2].first, 0x83);
    EXPECT_EQ (requests[3].first, 0x84);
    EXPECT_EQ (requests[4].first, 0x84);
    EXPECT_EQ (requests[5].first, 0x83);   // the table
    EXPECT_EQ (framesOf (d)[4][7], 8);

    EXPECT_EQ (flashBytes (d, staging + 256, 40), bytes);
    EXPECT_EQ (violations (d), 0);
}

TEST_F (FlashImageTest, IntelHexWithSegmentAndLinearBases)
{
    for (const auto bases : { fwimage::HexBases::linear, fwimage::HexBases::segment })
    {
        const auto d = addBrowser ("browser,flashmode=1");
        const std::vector<fwimage::Section> sections { fwimage::hexSection (fwimage::randomBytes (140000, 6), bases) };

        ASSERT_TRUE (flash (d, writeImage (fwimage::browserImage (sections))));
        EXPECT_EQ (command ("flashimage " + std::to_string (d)), stagedReport (sections));
        EXPECT_EQ (violations (d), 0);
    }
}

TEST_F (FlashImageTest, IntelHexCrossingASectorErasesTheNextSectorFirst)
{
    const auto d = addBrowser ("browser,flashmode=1");

    // Old data in the next sector: only an erase before the first write there gives a clean image.
    onDevice (d, [] (devsim::SimulatedDevice& sim) {
        const Bytes old (4096, 0x00);
        sim.flash.program (staging + sector, old.data(), (uint32_t) old.size());
        return 0;
    });

    const std::vector<fwimage::Section> sections { fwimage::hexSection (fwimage::randomBytes (sector + 5000, 7)) };
    ASSERT_TRUE (flash (d, writeImage (fwimage::browserImage (sections))));

    EXPECT_EQ (command ("flashimage " + std::to_string (d)), stagedReport (sections));
    EXPECT_EQ (violations (d), 0);
}

TEST_F (FlashImageTest, RawSectionStartingOnASectorBoundaryGetsItsSectorErased)
{
    const auto d = addBrowser ("browser,flashmode=1");
    onDevice (d, [] (devsim::SimulatedDevice& sim) {
        const Bytes old (512, 0x00);
        sim.flash.program (staging + sector, old.data(), (uint32_t) old.size());
        return 0;
    });

    // The first section ends exactly at the sector's end; the second starts the next sector.
    const std::vector<fwimage::Section> sections { fwimage::rawSection (1, fwimage::randomBytes (sector - 256, 8)),
                                                   fwimage::rawSection (3, fwimage::randomBytes (100, 9)) };
    ASSERT_TRUE (flash (d, writeImage (fwimage::browserImage (sections))));

    EXPECT_EQ (command ("flashimage " + std::to_string (d)), stagedReport (sections));
    EXPECT_EQ (violations (d), 0);
}

TEST_F (FlashImageTest, BadImagesFailBeforeTheFlashIsTouched)
{
    const auto good = fwimage::browserImage ({ fwimage::rawSection (1, fwimage::randomBytes (600, 10)) });
    auto wrongChecksum = fwimage::browserImage ({ fwimage::hexSection (fwimage::randomBytes (64, 11)) });
    const auto startOfHex = std::string (wrongChecksum.begin(), wrongChecksum.end()).find ("START\r\n") + 7;
    const auto firstRecordEnd = std::string (wrongChecksum.begin(), wrongChecksum.end()).find ("\r\n", startOfHex);
    wrongChecksum[firstRecordEnd - 1] = wrongChecksum[firstRecordEnd - 1] == '0' ? '1' : '0';

    // clang-format off
    struct Case { const char* name; Bytes bytes; bool touchesFlash; };
    const Case cases[] =
    {
        { "no START",                   Bytes { 'I', 'D', 'E', 'N', 'T', '=', '1', ' ', 'S', 'I', 'Z', 'E', '=', '1', '\r', '\n' }, false },
        { "no IDENT",                   Bytes { 'S', 'T', 'A', 'R', 'T', '\r', '\n', 1, 2, 3 }, false },
        { "file ends inside a section", Bytes (good.begin(), good.end() - 1), false },
        { "wrong Intel HEX checksum",   wrongChecksum, true },
    };
    // clang-format on

    for (auto& c : cases)
    {
        const auto d = addBrowser();
        EXPECT_FALSE (flash (d, writeImage (c.bytes))) << c.name;
        EXPECT_EQ (requestCount (d) > 0, c.touchesFlash) << c.name;
    }

    const auto d = addBrowser();
    EXPECT_FALSE (flash (d, juce::File()));
    EXPECT_FALSE (flash (d, folder));
    EXPECT_FALSE (flash (d, folder.getChildFile ("missing.bin")));
    EXPECT_EQ (requestCount (d), 0);
}

TEST_F (FlashImageTest, UnknownFlashModeIsRefused)
{
    const auto image = fwimage::browserImage ({ fwimage::rawSection (1, fwimage::randomBytes (100, 12)) });

    for (const auto mode : { 0, 4 })
    {
        const auto d = addBrowser ("browser,flashmode=" + std::to_string (mode));
        EXPECT_FALSE (flash (d, writeImage (image)));
        EXPECT_EQ (requestsOf (d), (std::vector<std::pair<int, int>> { { 0x38, 0 } }));
    }
}

TEST_F (FlashImageTest, ConnectionLostAfterTheSectionsFailsTheUpdate)
{
    const auto image = writeImage (fwimage::browserImage ({ fwimage::rawSection (1, fwimage::randomBytes (5000, 13)) }));
    const auto whole = addBrowser ("browser,flashmode=3,copy=1");
    ASSERT_TRUE (flash (whole, image));
    const auto exchanges = requestCount (whole);

    // Dropped during the copy stage, then during the CRC stage.
    for (const auto lost : { exchanges - 5, exchanges - 600 })
    {
        const auto d = addBrowser ("browser,flashmode=3,copy=1,fault=close-after:" + std::to_string (lost));
        EXPECT_FALSE (flash (d, image)) << lost;
    }
}

TEST (FlashImage, ReceiveTimeoutIsLongForTheFlashInformationOnly)
{
    zvktest::MemoryFlashDevice device;
    juce::TemporaryFile file;
    const auto image = fwimage::browserImage ({ fwimage::rawSection (1, fwimage::randomBytes (100, 14)) });
    file.getFile().replaceWithData (image.data(), image.size());
    FlashUpdateReporter quiet (nullptr);

    ASSERT_TRUE (flashImage (device, file.getFile(), quiet));
    EXPECT_EQ (device.timeouts, (std::vector<int> { 30000, 5000 }));
}

TEST_F (FlashImageTest, DeviceValuesChangeOnTheMessageThread)
{
    const auto d = addBrowser ("browser,flashmode=1");
    auto device = connectBrowser (d);
    const auto file = writeImage (fwimage::browserImage ({ fwimage::rawSection (1, fwimage::randomBytes (2000, 15)) }));
    juce::StringArray sectionsSeen;

    struct Watcher : juce::Value::Listener
    {
        juce::StringArray& seen;
        explicit Watcher (juce::StringArray& s) : seen (s) {}

        void valueChanged (juce::Value& v) override
        {
            EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
            seen.add (v.toString());
        }
    } watcher (sectionsSeen);

    device->getUpdateSection().addListener (&watcher);

    bool result = false;
    std::thread worker ([&] { result = flashImage (*device, file); });
    worker.join();

    ASSERT_TRUE (result);
    EXPECT_TRUE (zvktest::pumpUntil ([&] { return device->getUpdateSection().toString() == "CRC check" && (int) device->getUpdateProgress().getValue() == 100; }, 2000));
    EXPECT_FALSE (sectionsSeen.isEmpty());   // Value coalesces changes that arrive together
    device->getUpdateSection().removeListener (&watcher);
}
