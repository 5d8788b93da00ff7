#include "UpdateFlowFixture.h"

#include "FirmwareImageMaker.h"

#include "update/FirmwareFileFacts.h"
#include "update/FirmwareUpdater.h"
#include "base/IsoHdlcCrc32.h"
#include "update/W9FirmwareTransfer.h"

#include <algorithm>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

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
/** While it lives, the calling thread opens files as their permission bits say, even as root:
    its effective CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH are set aside, and given back at the
    end (they stay permitted). Without root it changes nothing.
*/
class ScopedFilePermissionsApply
{
public:
    ScopedFilePermissionsApply()
    {
        if (::geteuid() != 0 || ::syscall (SYS_capget, &header, saved) != 0)
            return;

        __user_cap_data_struct reduced[2] = { saved[0], saved[1] };
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        changed = ::syscall (SYS_capset, &header, reduced) == 0;
        EXPECT_TRUE (changed) << "could not set aside the file capabilities";
    }

    ~ScopedFilePermissionsApply()
    {
        if (changed)
            ::syscall (SYS_capset, &header, saved);
    }

private:
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct saved[2] {};
    bool changed = false;
};
}

TEST_F (UpdateFlowTest, AW9ImageThatCannotBeUsedIsRefusedWithWhatIsWrongWithIt)
{
    const auto a = addDevice ("w9", 11);
    startAndWait ({ 11 });

    // Long enough, but nobody may read it.
    const auto unreadable = writeImage (W9FirmwareImage::imageBytes + 10);
    ASSERT_EQ (::chmod (unreadable.getFullPathName().toRawUTF8(), 0), 0);

    juce::TemporaryFile folderFile ("folder.bin");
    const auto folder = folderFile.getFile();
    ASSERT_TRUE (folder.createDirectory());

    juce::TemporaryFile missingFile ("gone.bin");

    // clang-format off
    struct Case { const char* name; juce::File file; const char* says; };
    const Case cases[] =
    {
        { "an unreadable file", unreadable,             "could not be read (Permission denied)" },
        { "a folder",           folder,                 "is a folder" },
        { "a missing file",     missingFile.getFile(),  "does not exist" },
    };
    // clang-format on

    std::vector<int> modeRequests;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        dialogs.shown.clear();
        request (11);
        ASSERT_TRUE (awaitQuestion());

        dialogs.fileAnswers = { c.file };

        {
            const ScopedFilePermissionsApply permissions;
            dialogs.answer (true);
        }

        zvktest::pumpFor (200);

        const auto messages = dialogs.messages();
        ASSERT_EQ (messages.size(), 1u);
        EXPECT_TRUE (messages[0].contains (c.says)) << messages[0];
        EXPECT_TRUE (messages[0].contains (c.file.getFileName())) << messages[0];
        EXPECT_FALSE (messages[0].contains ("too few")) << messages[0];

        // Nothing was sent, and the W9 was sent back out of its update mode.
        EXPECT_EQ (countCommand (a, 0x03) + countCommand (a, 0x01), 0);
        modeRequests.insert (modeRequests.end(), { 1, 0 });
        EXPECT_TRUE (awaitUpdateModeRequests (a, modeRequests)) << ::testing::PrintToString (updateModeRequests (a));
        ASSERT_TRUE (pumpRediscovering ([&] { return ! (bool) node (11)[DeviceInUpdateMode_RO] && ! node (11).hasProperty (DeviceUpdateProgress_RO); }));
    }

    ::chmod (unreadable.getFullPathName().toRawUTF8(), 0600);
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

    // A poll already on its way when the update was confirmed may reach the device before the
    // transfer's first block header; from that header on, nothing else may.
    int firstHeader = -1;

    for (int i = 0; i < (int) frames.size() && firstHeader < 0; ++i)
        if (frames[(size_t) i][8] == 0x03)
            firstHeader = i;

    ASSERT_GE (firstHeader, 0);

    // Everything the device heard from the first block header to the last chunk was the
    // transfer itself: its 95 block headers and 95 x 128 chunks, with nothing between them.
    // (The simulator keeps the most recent 16,384 requests, enough for the whole transfer and
    // what followed it.)
    ASSERT_LT (requestCount (a), 16384);
    int headers = 0, chunks = 0;

    for (int i = firstHeader; i <= lastChunk; ++i)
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

//==============================================================================
namespace
{
/** The Level and Msg of every entry a device has in an event-log file. */
std::vector<std::pair<int, juce::String>> logEntriesOf (const juce::File& logFile, const juce::String& macAddress)
{
    std::vector<std::pair<int, juce::String>> entries;

    if (auto root = juce::XmlDocument::parse (logFile))
        for (auto* device : root->getChildIterator())
            if (device->getStringAttribute ("MacAddress") == macAddress)
                for (auto* log : device->getChildWithTagNameIterator ("Log"))
                    entries.push_back ({ log->getIntAttribute ("Level"), log->getStringAttribute ("Msg") });

    return entries;
}

/** A device's node as the known-device file holds it, or null. */
std::unique_ptr<juce::XmlElement> storedNodeOf (const juce::File& knownDeviceFile, const juce::String& macAddress)
{
    if (auto root = juce::XmlDocument::parse (knownDeviceFile))
        for (auto* device : root->getChildIterator())
            if (device->getStringAttribute ("MacAddress") == macAddress)
                return std::make_unique<juce::XmlElement> (*device);

    return {};
}
}

TEST_F (UpdateFlowTest, QuittingDuringAW9TransferStopsItAtTheEndOfABlockAndSaysSoEverywhere)
{
    // Each W9 answers every firmware request 2 ms late: a whole transfer takes half a minute.
    const int hosts[] = { 11, 12 };
    const int indexes[] = { addDevice ("w9", 11, "fault=late:2"), addDevice ("w9", 12, "fault=late:2") };

    // clang-format off
    struct Case { const char* name; bool askedFromTheWindow; };
    const Case cases[] =
    {
        { "asked from the window, the message loop running while it waits", true },
        { "at the registry's end, where a quit signal ends",                 false },
    };
    // clang-format on

    std::string error;
    ASSERT_TRUE (simulator->start (&error)) << error;

    for (int k = 0; k < 2; ++k)
    {
        const auto& c = cases[k];
        const auto host = hosts[k];
        const auto a = indexes[k];
        SCOPED_TRACE (c.name);

        startRegistry ({ host });
        const auto logFile = tree->getEventLog().getFile();
        dialogs.shown.clear();

        request (host);
        ASSERT_TRUE (awaitQuestion());

        dialogs.fileAnswers = { writeImage (W9FirmwareImage::imageBytes) };
        dialogs.answer (true);

        const auto blocksGood = [&] {
            int n = 0;
            simulator->withDevice (a, [&] (devsim::SimulatedDevice& d) { n = d.w9Loader.blocksGood; });
            return n;
        };

        ASSERT_TRUE (zvktest::pumpUntil ([&] { return blocksGood() >= 10; }, 30000));
        const auto quitStart = juce::Time::getMillisecondCounterHiRes();

        if (c.askedFromTheWindow)
        {
            bool ended = false, loopRanMeanwhile = false;
            updates().endForQuit ([&] { ended = true; });
            juce::MessageManager::callAsync ([&] { loopRanMeanwhile = ! ended; });

            ASSERT_TRUE (zvktest::pumpUntil ([&] { return ended; }, 30000));
            EXPECT_TRUE (loopRanMeanwhile);

            // Shown before the program goes: the row is no longer updating and says it failed.
            EXPECT_FALSE (node (host).hasProperty (DeviceUpdateProgress_RO));
            EXPECT_TRUE ((bool) node (host)[DeviceUpdateFailed_RO]);
            EXPECT_FALSE ((bool) node (host)[DeviceInUpdateMode_RO]);
            EXPECT_EQ (updates().getNumRunning(), 0);

            // Nothing new starts now.
            request (host);
            EXPECT_FALSE (node (host).hasProperty (DeviceWantsUpdate_RO));
        }

        deviceDisplay.reset();
        tree.reset();
        std::cout << c.name << ": quit took " << juce::Time::getMillisecondCounterHiRes() - quitStart << " ms at block " << blocksGood() << std::endl;

        // Stopped within a block or two of the quit, and never half way through one.
        const auto frames = framesOf (a);
        int chunks = 0, lastChunk = -1, leaveAfterLastChunk = 0;

        for (int i = 0; i < (int) frames.size(); ++i)
        {
            const auto& f = frames[(size_t) i];

            if (f[8] == 0x01)
                ++chunks, lastChunk = i, leaveAfterLastChunk = 0;
            else if (f[8] == 0x80 && f[9] == 0 && lastChunk >= 0)
                ++leaveAfterLastChunk;
        }

        EXPECT_LE (blocksGood(), 12);
        EXPECT_EQ (chunks % 128, 0);
        EXPECT_EQ (chunks / 128, blocksGood());

        // The W9 was told to leave its update mode, once, after the last chunk.
        EXPECT_EQ (leaveAfterLastChunk, 1);

        // The log says how it ended.
        const auto entries = logEntriesOf (logFile, mac (host));
        ASSERT_FALSE (entries.empty());
        EXPECT_EQ (entries.back().first, 2);
        EXPECT_TRUE (entries.back().second.startsWith ("Firmware update stopped")) << entries.back().second;
        EXPECT_TRUE (entries.back().second.contains (juce::String (blocksGood()) + " of 95")) << entries.back().second;

        // The stored node is not left updating: it failed, and its W9 is out of its update mode.
        const auto stored = storedNodeOf (config.programFolder().getChildFile ("ZVKRemote.xml"), mac (host));
        ASSERT_NE (stored, nullptr);
        EXPECT_FALSE (stored->hasAttribute ("DeviceUpdateProgress_RO")) << stored->toString();
        EXPECT_FALSE (stored->getBoolAttribute ("DeviceInUpdateMode_RO")) << stored->toString();
        EXPECT_TRUE (stored->getBoolAttribute ("DeviceUpdateFailed_RO")) << stored->toString();
        EXPECT_FALSE (stored->getBoolAttribute ("Online_RO"));

        // Nothing was shown: the program was on its way out.
        EXPECT_TRUE (dialogs.messages().empty()) << ::testing::PrintToString (dialogs.messages());
    }
}

TEST_F (UpdateFlowTest, QuittingDuringABrowserFlashStopsItWhileTheImageIsStagedAndFinishesACopy)
{
    // Staging is slowed down (replies 1 ms late) to be caught; the copy to the final area takes
    // a second or two as it is.
    // clang-format off
    struct Case { const char* name; int host; const char* device; const char* quitIn; bool askedFromTheWindow; bool finishes; };
    const Case cases[] =
    {
        { "staging, asked from the window",  21, "flashmode=1,fault=late:1", "Transfer To Flash", true,  false },
        { "staging, at the registry's end",  22, "flashmode=1,fault=late:1", "Transfer To Flash", false, false },
        { "copying, asked from the window",  23, "flashmode=3,copy=1",       "Copying Flash",     true,  true  },
        { "copying, at the registry's end",  24, "flashmode=3,copy=1",       "Copying Flash",     false, true  },
    };
    // clang-format on

    std::vector<int> indexes;

    for (const auto& c : cases)
        indexes.push_back (addDevice ("browser", c.host, c.device));

    const auto bytes = fwimage::browserImage ({ fwimage::rawSection (5, fwimage::randomBytes (40000, 3)) });
    imageFile.getFile().replaceWithData (bytes.data(), bytes.size());

    std::string error;
    ASSERT_TRUE (simulator->start (&error)) << error;

    for (size_t k = 0; k < std::size (cases); ++k)
    {
        const auto& c = cases[k];
        const auto b = indexes[k];
        SCOPED_TRACE (c.name);

        startRegistry ({ c.host });
        const auto logFile = tree->getEventLog().getFile();
        dialogs.shown.clear();

        request (c.host);
        dialogs.fileAnswers = { imageFile.getFile() };
        dialogs.answer (true);

        ASSERT_TRUE (zvktest::pumpUntil ([&] { return node (c.host)[DeviceUpdateSection_RO].toString() == c.quitIn; }, 30000));

        if (c.askedFromTheWindow)
        {
            bool ended = false;
            updates().endForQuit ([&] { ended = true; });
            ASSERT_TRUE (zvktest::pumpUntil ([&] { return ended; }, 30000));

            EXPECT_FALSE (node (c.host).hasProperty (DeviceUpdateProgress_RO));
            EXPECT_FALSE (node (c.host).hasProperty (DeviceUpdateSection_RO));
            EXPECT_EQ ((bool) node (c.host)[DeviceUpdateFailed_RO], ! c.finishes);
            EXPECT_FALSE ((bool) node (c.host)[DeviceInUpdateMode_RO]);
        }

        deviceDisplay.reset();
        tree.reset();

        // The device's own reading of its staging area: a stopped update left no table there,
        // a copy was carried to its end.
        const auto report = simulator->command ("flashimage " + std::to_string (b));
        EXPECT_EQ (report.rfind (c.finishes ? "ok valid" : "ok invalid", 0), 0u) << report;

        // Told to leave its update mode after the last flash request.
        const auto frames = framesOf (b);
        int lastFlash = -1, leaveAfter = 0;

        for (int i = 0; i < (int) frames.size(); ++i)
        {
            const auto command = frames[(size_t) i][8];

            if (command >= 0x81 && command <= 0x85)
                lastFlash = i, leaveAfter = 0;
            else if (command == 0x80 && frames[(size_t) i][9] == 0 && lastFlash >= 0)
                ++leaveAfter;
        }

        EXPECT_EQ (leaveAfter, 1);

        // The update's outcome is its last entry; the device may be logged going offline after
        // it, as it restarts out of its update mode while the program is still closing.
        const auto entries = logEntriesOf (logFile, mac (c.host));
        auto outcome = std::find_if (entries.rbegin(), entries.rend(), [] (const auto& e) { return e.second.startsWith ("Firmware update"); });
        ASSERT_NE (outcome, entries.rend());
        const juce::String ended (c.finishes ? "Firmware update complete" : "Firmware update stopped before the new image was stored: the program quit");
        EXPECT_EQ (outcome->second, ended + " (" + FirmwareFileFacts::of (imageFile.getFile()).nameAndCrc() + ")");
        EXPECT_EQ (outcome->first, c.finishes ? 1 : 2);

        for (auto later = entries.rbegin(); later != outcome; ++later)
            EXPECT_EQ (later->second, "Went offline");

        const auto stored = storedNodeOf (config.programFolder().getChildFile ("ZVKRemote.xml"), mac (c.host));
        ASSERT_NE (stored, nullptr);
        EXPECT_FALSE (stored->hasAttribute ("DeviceUpdateProgress_RO")) << stored->toString();
        EXPECT_FALSE (stored->hasAttribute ("DeviceUpdateSection_RO")) << stored->toString();
        EXPECT_EQ (stored->getBoolAttribute ("DeviceUpdateFailed_RO"), ! c.finishes) << stored->toString();
        EXPECT_FALSE (stored->getBoolAttribute ("DeviceInUpdateMode_RO")) << stored->toString();

        EXPECT_TRUE (dialogs.messages().empty()) << ::testing::PrintToString (dialogs.messages());
    }
}
