#include "UpdateFlowFixture.h"

#include "FirmwareImageMaker.h"

#include "update/FirmwareFileFacts.h"
#include "update/FirmwareUpdater.h"
#include "update/IsoHdlcCrc32.h"
#include "update/W9FirmwareTransfer.h"

using namespace DeviceIds;
using zvktest::UpdateFlowTest;

//==============================================================================
TEST (FirmwareUpdaterText, ConfirmationNamesTheCountAndTheKind)
{
    const struct
    {
        int n;
        const char* type;
        const char* expected;
    } cases[] {
        { 1, "Browser", "Are you sure you want to update the firmware on 1 Browser ?" },
        { 2, "W9", "Are you sure you want to update the firmware on 2 W9's ? " },
        { 0, "W9", "Are you sure you want to update the firmware on 0 W9 ?" },
        { 12, "Browser", "Are you sure you want to update the firmware on 12 Browser's ? " },
    };

    for (auto& c : cases)
        EXPECT_EQ (FirmwareUpdater::confirmationText (c.n, c.type), juce::String (c.expected)) << c.n << " " << c.type;
}

//==============================================================================
TEST_F (UpdateFlowTest, OneBrowserIsAskedAboutAtOnceAndCancellingSendsNothing)
{
    const auto b = addDevice ("browser", 11);
    startAndWait ({ 11 });
    node (11).setProperty (DeviceOpen_RO, true, nullptr);
    clearRecords (b);

    request (11);

    ASSERT_EQ (dialogs.count ("question"), 1);
    const auto& q = dialogs.shown.back();
    EXPECT_EQ (q.title, "ZVK Remote");
    EXPECT_EQ (q.message, "Are you sure you want to update the firmware on 1 Browser ?");
    EXPECT_EQ (q.buttons, juce::StringArray ({ "OK", "Cancel" }));
    EXPECT_FALSE (node (11).hasProperty (DeviceWantsUpdate_RO));
    EXPECT_FALSE ((bool) node (11)[DeviceOpen_RO]);

    dialogs.answer (false);
    zvktest::pumpFor (200);

    EXPECT_EQ (dialogs.count ("open"), 0);
    EXPECT_EQ (updates().getBrowserUpdater().getNumThreads(), 0);
    EXPECT_TRUE (awaitUpdateModeRequests (b, {})) << ::testing::PrintToString (updateModeRequests (b));
    EXPECT_FALSE (node (11).hasProperty (DeviceUpdateProgress_RO));
}

TEST_F (UpdateFlowTest, TwoW9sAreAskedAboutOnceBothCameBackInUpdateModeAndCancelSendsThemBack)
{
    const auto a = addDevice ("w9", 11);
    const auto b = addDevice ("w9", 12);
    startAndWait ({ 11, 12 });

    request (11);
    request (12);

    // Each is asked to restart into its update mode; nobody is asked anything yet.
    EXPECT_TRUE (awaitUpdateModeRequests (a, { 1 })) << ::testing::PrintToString (updateModeRequests (a));
    EXPECT_TRUE (awaitUpdateModeRequests (b, { 1 })) << ::testing::PrintToString (updateModeRequests (b));
    EXPECT_EQ (dialogs.count ("question"), 0);

    ASSERT_TRUE (awaitQuestion());
    EXPECT_TRUE ((bool) node (11)[DeviceInUpdateMode_RO]);
    EXPECT_TRUE ((bool) node (12)[DeviceInUpdateMode_RO]);
    EXPECT_EQ (dialogs.shown.back().message, "Are you sure you want to update the firmware on 2 W9's ? ");
    EXPECT_EQ ((int) node (11)[DeviceUpdateProgress_RO], 0);

    dialogs.answer (false);

    EXPECT_EQ (dialogs.count ("open"), 0);
    EXPECT_TRUE (awaitUpdateModeRequests (a, { 1, 0 })) << ::testing::PrintToString (updateModeRequests (a));
    EXPECT_TRUE (awaitUpdateModeRequests (b, { 1, 0 })) << ::testing::PrintToString (updateModeRequests (b));
    EXPECT_EQ (countCommand (a, 0x03) + countCommand (b, 0x03), 0);

    // The node keeps its 0 % until the W9 is filed again, out of update mode.
    EXPECT_TRUE (node (11).hasProperty (DeviceUpdateProgress_RO));
    ASSERT_TRUE (pumpRediscovering ([&] { return ! node (11).hasProperty (DeviceUpdateProgress_RO) && ! node (12).hasProperty (DeviceUpdateProgress_RO); }));
    EXPECT_FALSE ((bool) node (11)[DeviceInUpdateMode_RO]);
    EXPECT_EQ (dialogs.count ("question"), 1);
}

TEST_F (UpdateFlowTest, CancellingTheFileChooserSendsTheW9BackWithoutAnImage)
{
    const auto a = addDevice ("w9", 11);
    startAndWait ({ 11 });

    request (11);
    ASSERT_TRUE (awaitQuestion());
    EXPECT_EQ (dialogs.shown.back().message, "Are you sure you want to update the firmware on 1 W9 ?");

    dialogs.fileAnswers = { std::nullopt };
    dialogs.answer (true);

    ASSERT_EQ (dialogs.count ("open"), 1);
    EXPECT_EQ (dialogs.shown.back().title, "Please select the firmware binary...");
    EXPECT_EQ (dialogs.shown.back().message, "*.bin");   // the fake keeps the patterns here
    EXPECT_TRUE (awaitUpdateModeRequests (a, { 1, 0 })) << ::testing::PrintToString (updateModeRequests (a));
    EXPECT_EQ (countCommand (a, 0x03), 0);
    EXPECT_EQ (updates().getW9Updater().getNumThreads(), 0);
}

TEST_F (UpdateFlowTest, ShortW9ImageIsRefusedBeforeAnythingIsSent)
{
    const auto a = addDevice ("w9", 11);
    startAndWait ({ 11 });

    request (11);
    ASSERT_TRUE (awaitQuestion());

    dialogs.fileAnswers = { writeImage (W9FirmwareImage::imageBytes - 1) };
    dialogs.answer (true);
    zvktest::pumpFor (300);

    const auto messages = dialogs.messages();
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_TRUE (messages[0].contains ("389120")) << messages[0];
    EXPECT_NE (messages[0], FirmwareUpdates::failedText);

    EXPECT_EQ (countCommand (a, 0x03) + countCommand (a, 0x01), 0);
    EXPECT_TRUE (awaitUpdateModeRequests (a, { 1, 0 })) << ::testing::PrintToString (updateModeRequests (a));
    EXPECT_FALSE (node (11).hasProperty (DeviceUpdateComplete_RO));
}

namespace
{
/** Every entry's message in the event log, one a line. */
juce::String eventLogText (DeviceTree& tree)
{
    tree.getEventLog().waitUntilWritten();
    juce::StringArray messages;

    if (auto root = juce::parseXML (tree.getEventLog().getFile()))
        for (auto* device : root->getChildIterator())
            for (auto* entry : device->getChildIterator())
                messages.add (entry->getStringAttribute ("Msg"));

    return messages.joinIntoString ("\n");
}

std::vector<uint8_t> filled (size_t size, uint8_t value)
{
    return std::vector<uint8_t> (size, value);
}
}

TEST_F (UpdateFlowTest, W9TakesOnlyWhatCouldBeAW9ImageAndAsksAboutAnotherSize)
{
    const auto a = addDevice ("w9", 11, "fw=1.4.7,newfw=1.5.0");
    startAndWait ({ 11 });

    const auto image = (size_t) W9FirmwareImage::imageBytes;

    auto browserImage = fwimage::browserImage ({ fwimage::rawSection (5, fwimage::randomBytes (40000, 7)) });
    browserImage.resize (image, 0x5a);

    enum Outcome
    {
        refused,
        asked,
        sent
    };

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        Outcome outcome;
        const char* why;   // in the box that refuses or asks
    };

    const Case cases[] = {
        { "browser image", browserImage, refused, "browser device" },
        { "all 0xFF", filled (image, 0xff), refused, "all 0xFF" },
        { "all zero", filled (image, 0x00), refused, "all 0x00" },
        { "short", fwimage::randomBytes (image - 1, 3), refused, "too few" },
        { "long", fwimage::randomBytes (image + 4096, 4), asked, "only its first 389120 bytes" },
        { "right size", fwimage::randomBytes (image, 5), sent, nullptr },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = imageFile.getFile().getSiblingFile (juce::String ("w9 ") + c.name + ".bin");
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));
        const auto crc = FirmwareFileFacts::crcText (IsoHdlcCrc32::of (c.bytes.data(), c.bytes.size()));

        dialogs.shown.clear();
        clearRecords (a);
        request (11);
        ASSERT_TRUE (pumpRediscovering ([&] { return dialogs.count ("question") >= 1; }));

        dialogs.fileAnswers = { file };
        dialogs.answer (true);

        if (c.outcome == refused)
        {
            const auto messages = dialogs.messages();
            ASSERT_EQ (messages.size(), 1u);
            const auto lines = juce::StringArray::fromLines (messages[0]);
            EXPECT_EQ (lines[0], FirmwareUpdates::failedText) << messages[0];
            EXPECT_TRUE (messages[0].contains (FirmwareFileFacts::of (file).describe())) << messages[0];
            EXPECT_TRUE (messages[0].contains (c.why)) << messages[0];
            EXPECT_TRUE (messages[0].contains ("(" + juce::String (address (11)) + ")")) << messages[0];
        }
        else if (c.outcome == asked)
        {
            ASSERT_EQ (dialogs.count ("question"), 2);
            const auto question = dialogs.shown.back().message;
            EXPECT_TRUE (question.contains (file.getFileName())) << question;
            EXPECT_TRUE (question.contains (juce::String ((int) c.bytes.size()) + " bytes")) << question;
            EXPECT_TRUE (question.contains ("CRC-32 " + crc)) << question;
            EXPECT_TRUE (question.contains (c.why)) << question;
            EXPECT_TRUE (dialogs.messages().empty());
            dialogs.answer (false);
        }

        if (c.outcome != sent)
        {
            // Nothing went out, and the W9 was sent back on air.
            EXPECT_TRUE (awaitUpdateModeRequests (a, { 1, 0 })) << ::testing::PrintToString (updateModeRequests (a));
            EXPECT_EQ (countCommand (a, 0x03) + countCommand (a, 0x01), 0);
            EXPECT_EQ (updates().getW9Updater().getNumThreads(), 0);
            EXPECT_FALSE (node (11).hasProperty (DeviceUpdateComplete_RO));
            ASSERT_TRUE (pumpRediscovering ([&] { return ! (bool) node (11)[DeviceInUpdateMode_RO] && ! node (11).hasProperty (DeviceUpdateProgress_RO); }));
            continue;
        }

        EXPECT_EQ (dialogs.count ("question"), 1);
        ASSERT_TRUE (zvktest::pumpUntil ([&] { return node (11).hasProperty (DeviceUpdateComplete_RO) || (bool) node (11)[DeviceUpdateFailed_RO]; }, 90000));
        EXPECT_TRUE (node (11).hasProperty (DeviceUpdateComplete_RO));
        simulator->withDevice (a, [] (devsim::SimulatedDevice& d) { EXPECT_EQ (d.w9Loader.blocksGood, 95); });

        EXPECT_TRUE (eventLogText (*tree).contains ("Firmware update complete (" + file.getFileName() + ", CRC-32 " + crc + ")"))
            << eventLogText (*tree);

        // Back on air with its new firmware: the log says from which version to which.
        ASSERT_TRUE (pumpRediscovering ([&] { return eventLogText (*tree).contains ("Firmware version"); }, 20000));
        EXPECT_TRUE (eventLogText (*tree).contains ("Firmware version 1.4.7 -> 1.5.0")) << eventLogText (*tree);
    }
}

TEST_F (UpdateFlowTest, BrowserUpdateThatFailsIsToldAndMarked)
{
    const auto b = addDevice ("browser", 11);
    startAndWait ({ 11 });

    request (11);
    dialogs.fileAnswers = { writeImage (300) };   // no image header: nothing to program
    dialogs.answer (true);

    ASSERT_TRUE (zvktest::pumpUntil ([&] { return (bool) node (11)[DeviceUpdateFailed_RO]; }, 10000));

    const auto messages = dialogs.messages();
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (juce::StringArray::fromLines (messages[0])[0], FirmwareUpdates::failedText);
    EXPECT_TRUE (messages[0].contains ("(" + juce::String (address (11)) + "): the file " + imageFile.getFile().getFileName().quoted() + " was not taken")) << messages[0];
    EXPECT_FALSE (node (11).hasProperty (DeviceUpdateProgress_RO));
    EXPECT_FALSE (node (11).hasProperty (DeviceUpdateSection_RO));
    EXPECT_TRUE ((bool) node (11)[DeviceInUpdateMode_RO]);
    EXPECT_FALSE (device (11)->isUpdating.load());
    EXPECT_TRUE (awaitUpdateModeRequests (b, { 0 })) << ::testing::PrintToString (updateModeRequests (b));

    // The mark reaches the registry tree, and so the known-device file.
    EXPECT_TRUE ((bool) tree->findDeviceNode (mac (11))[DeviceUpdateFailed_RO]);

    // It stays when the device is filed again, until a new update is asked for.
    ASSERT_TRUE (pumpRediscovering ([&] { return ! (bool) node (11)[DeviceInUpdateMode_RO]; }));
    EXPECT_TRUE ((bool) node (11)[DeviceUpdateFailed_RO]);

    request (11);
    EXPECT_FALSE (node (11).hasProperty (DeviceUpdateFailed_RO));
    dialogs.answer (false);
}

//==============================================================================
namespace
{
juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}
}

TEST_F (UpdateFlowTest, TwoW9sTakeTheirImagesSideBySideAndReadComplete)
{
    const auto a = addDevice ("w9", 11);
    const auto b = addDevice ("w9", 12);
    startAndWait ({ 11, 12 });

    request (11);
    request (12);
    ASSERT_TRUE (awaitQuestion());

    const auto image = writeImage (W9FirmwareImage::imageBytes + 100);   // the tail is not sent
    dialogs.fileAnswers = { image };
    dialogs.answer (true);

    // A file of another size than one image is sent only once the user agrees.
    ASSERT_EQ (dialogs.count ("question"), 2);
    EXPECT_EQ (updates().getW9Updater().getNumThreads(), 0);
    dialogs.answer (true);
    EXPECT_EQ (updates().getW9Updater().getNumThreads(), 2);

    bool sideBySide = false, complete11 = false, complete12 = false;
    std::vector<int> seen11;

    ASSERT_TRUE (zvktest::pumpUntil ([&] {
        const auto p11 = node (11)[DeviceUpdateProgress_RO];
        const auto p12 = node (12)[DeviceUpdateProgress_RO];

        if (! p11.isVoid() && (seen11.empty() || seen11.back() != (int) p11))
            seen11.push_back ((int) p11);

        if (! p11.isVoid() && ! p12.isVoid() && (int) p11 > 0 && (int) p11 < 100 && (int) p12 > 0 && (int) p12 < 100)
            sideBySide = true;

        // The mark lasts until the W9 is filed again after its restart, which a discovery
        // answer still on its way may bring about early: remember each one seen.
        complete11 = complete11 || node (11).hasProperty (DeviceUpdateComplete_RO);
        complete12 = complete12 || node (12).hasProperty (DeviceUpdateComplete_RO);

        return (complete11 && complete12) || (bool) node (11)[DeviceUpdateFailed_RO] || (bool) node (12)[DeviceUpdateFailed_RO];
    },
                                     90000));

    ASSERT_TRUE (complete11 && complete12) << ::testing::PrintToString (dialogs.messages());

    EXPECT_TRUE (sideBySide);
    EXPECT_TRUE (std::is_sorted (seen11.begin(), seen11.end()));
    EXPECT_TRUE (dialogs.messages().empty());
    EXPECT_FALSE (node (11).hasProperty (DeviceUpdateFailed_RO));
    EXPECT_FALSE (node (12).hasProperty (DeviceUpdateFailed_RO));

    const auto expected = contentOf (image);

    for (auto index : { a, b })
    {
        simulator->withDevice (index, [&] (devsim::SimulatedDevice& d) {
            EXPECT_EQ (d.w9Loader.blocksGood, 95);
            EXPECT_EQ (d.w9Loader.receivedLength(), (size_t) W9FirmwareImage::imageBytes);
            ASSERT_EQ (d.w9Loader.getImage().size(), (size_t) W9FirmwareImage::imageBytes);
            EXPECT_EQ (std::memcmp (d.w9Loader.getImage().data(), expected.getData(), (size_t) W9FirmwareImage::imageBytes), 0);
        });

        // Told to leave its update mode.
        EXPECT_TRUE (zvktest::pumpUntil ([&] { auto m = updateModeRequests (index); return ! m.empty() && m.back() == 0; }, 3000));
    }

    // The threads are gone once they have reported.
    EXPECT_TRUE (zvktest::pumpUntil ([&] { return updates().getW9Updater().getNumThreads() == 0; }, 2000));
}

TEST_F (UpdateFlowTest, W9ThatStopsAnsweringInBlockTenFailsVisiblyAtNinePercent)
{
    const auto a = addDevice ("w9", 11);
    startAndWait ({ 11 });

    request (11);
    ASSERT_TRUE (awaitQuestion());

    ASSERT_EQ (simulator->command ("fault " + std::to_string (a) + " stall-block:10").rfind ("ok", 0), 0u);
    dialogs.fileAnswers = { writeImage (W9FirmwareImage::imageBytes) };
    dialogs.answer (true);

    int highest = -1;

    ASSERT_TRUE (zvktest::pumpUntil ([&] {
        if (auto p = node (11)[DeviceUpdateProgress_RO]; ! p.isVoid())
            highest = std::max (highest, (int) p);

        return (bool) node (11)[DeviceUpdateFailed_RO];
    },
                                     30000));

    EXPECT_EQ (highest, 9);
    simulator->withDevice (a, [] (devsim::SimulatedDevice& d) { EXPECT_EQ (d.w9Loader.blocksGood, 10); });

    // The box opens with the failure and says which W9 stopped where.
    const auto messages = dialogs.messages();
    ASSERT_EQ (messages.size(), 1u);
    const auto lines = juce::StringArray::fromLines (messages[0]);
    EXPECT_EQ (lines[0], FirmwareUpdates::failedText);
    EXPECT_TRUE (messages[0].contains (juce::String (address (11)))) << messages[0];
    EXPECT_TRUE (messages[0].contains ("stopped answering at block 10 ")) << messages[0];
    EXPECT_FALSE (node (11).hasProperty (DeviceUpdateComplete_RO));
    EXPECT_FALSE (node (11).hasProperty (DeviceUpdateProgress_RO));
    EXPECT_FALSE (device (11)->isUpdating.load());

    // The registry tree and the row say so too.
    EXPECT_TRUE ((bool) tree->findDeviceNode (mac (11))[DeviceUpdateFailed_RO]);
}

TEST_F (UpdateFlowTest, NoPollOrReconnectionSlipsIntoARunningTransfer)
{
    const auto a = addDevice ("w9", 11);
    startAndWait ({ 11 });
    auto* before = device (11);

    request (11);
    ASSERT_TRUE (awaitQuestion());
    ASSERT_EQ (device (11), before);

    dialogs.fileAnswers = { writeImage (W9FirmwareImage::imageBytes) };
    clearRecords (a);
    dialogs.answer (true);

    // Discovery is asked again all through the transfer: the device answers every time.
    ASSERT_TRUE (pumpRediscovering ([&] { return node (11).hasProperty (DeviceUpdateComplete_RO) || (bool) node (11)[DeviceUpdateFailed_RO]; }, 90000));
    ASSERT_TRUE (node (11).hasProperty (DeviceUpdateComplete_RO));

    const auto frames = framesOf (a);
    int lastChunk = -1;

    for (int i = 0; i < (int) frames.size(); ++i)
        if (frames[(size_t) i][8] == 0x01)
            lastChunk = i;

    ASSERT_GE (lastChunk, 0);

    // Everything the device heard up to the last chunk was the transfer itself: its 95 block
    // headers and 95 x 128 chunks, with nothing between them. (The simulator keeps the most
    // recent 16,384 requests, enough for the whole transfer and what followed it.)
    ASSERT_LT (requestCount (a), 16384);
    int headers = 0, chunks = 0;

    for (int i = 0; i <= lastChunk; ++i)
    {
        const auto command = frames[(size_t) i][8];
        headers += command == 0x03 ? 1 : 0;
        chunks += command == 0x01 ? 1 : 0;
        EXPECT_TRUE (command == 0x01 || command == 0x03) << "frame " << i << " of " << frames.size() << ": command " << (int) command;
    }

    EXPECT_EQ (headers, 95);
    EXPECT_EQ (chunks, 95 * 128);

    EXPECT_EQ (device (11), before);
}

TEST_F (UpdateFlowTest, WholeBrowserUpdateShowsItsSectionsAndLeavesTheImageInFlash)
{
    const auto b = addDevice ("browser", 11, "flashmode=3,copy=1");
    startAndWait ({ 11 });

    const std::vector<fwimage::Section> sections { fwimage::rawSection (5, fwimage::randomBytes (40000, 7)),
                                                   fwimage::hexSection (fwimage::randomBytes (20000, 8)) };
    const auto bytes = fwimage::browserImage (sections);
    imageFile.getFile().replaceWithData (bytes.data(), bytes.size());

    request (11);
    dialogs.fileAnswers = { imageFile.getFile() };
    dialogs.answer (true);
    EXPECT_EQ (dialogs.shown.back().title, "Please select the firmware binary...");

    juce::StringArray sectionsSeen;
    bool percentShown = false;

    ASSERT_TRUE (zvktest::pumpUntil ([&] {
        auto n = node (11);

        if (n.hasProperty (DeviceUpdateSection_RO))
        {
            sectionsSeen.addIfNotAlreadyThere (n[DeviceUpdateSection_RO].toString());
            percentShown = percentShown || ((int) n[DeviceUpdateProgress_RO] > 0 && (int) n[DeviceUpdateProgress_RO] <= 100);
        }

        return (bool) n[DeviceInUpdateMode_RO] || (bool) n[DeviceUpdateFailed_RO];
    },
                                     60000));

    EXPECT_TRUE (dialogs.messages().empty()) << ::testing::PrintToString (dialogs.messages());
    EXPECT_FALSE ((bool) node (11)[DeviceUpdateFailed_RO]);
    EXPECT_FALSE (node (11).hasProperty (DeviceUpdateProgress_RO));
    EXPECT_FALSE (node (11).hasProperty (DeviceUpdateSection_RO));
    EXPECT_TRUE (percentShown);

    for (auto* s : { "Transfer To Flash", "MCS To Flash", "CRC check", "Copying Flash" })
        EXPECT_TRUE (sectionsSeen.contains (s)) << s << " not in " << sectionsSeen.joinIntoString (", ");

    const auto report = simulator->command ("flashimage " + std::to_string (b));
    EXPECT_EQ (report.rfind ("ok valid", 0), 0u) << report;
    EXPECT_TRUE (awaitUpdateModeRequests (b, { 0 }));
    EXPECT_FALSE (device (11)->isUpdating.load());
}
