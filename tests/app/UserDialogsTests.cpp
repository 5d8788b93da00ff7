// The program's dialogs with JUCE's real boxes and choosers: several open at once, each answered
// and calling back once; and choosers that list a file whatever the case of its extension. The
// desktop's chooser program is stood in for by tests/app/fake_zenity.sh, found through PATH.
#include "DialogDriver.h"
#include "UpdateFlowFixture.h"

#include "app/JuceUserDialogs.h"
#include "update/ConfigurationFile.h"
#include "update/ConfigurationFlows.h"
#include "update/FirmwareUpdater.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using namespace zvktest;
using namespace DeviceIds;

namespace
{
/** Puts the stand-in chooser program first on PATH before anything asks which chooser the
    desktop has (JUCE asks once per process).
*/
struct FakeDesktopChooserEnvironment : public ::testing::Environment
{
    juce::File folder { juce::File::createTempFile ("zvk-fake-chooser") };

    void SetUp() override
    {
        folder.createDirectory();
        juce::File (ZVK_FAKE_ZENITY).createSymbolicLink (folder.getChildFile ("zenity"), true);
        const auto path = folder.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin");
        setenv ("PATH", path.toRawUTF8(), 1);
    }

    void TearDown() override { folder.deleteRecursively(); }
};

[[maybe_unused]] auto* const fakeChooserEnvironment = ::testing::AddGlobalTestEnvironment (new FakeDesktopChooserEnvironment());

/** A fresh folder, and the stand-in chooser's settings, for one test. */
struct ChooserFolder
{
    juce::File folder { juce::File::createTempFile ("zvk-choosers") };
    juce::File records { juce::File::createTempFile ("zvk-chooser-records") };

    ChooserFolder()
    {
        folder.createDirectory();
        records.createDirectory();
        setenv ("ZVK_FAKE_CHOOSER_RECORD", records.getFullPathName().toRawUTF8(), 1);
        answerNext ({}, 0.0);
    }

    ~ChooserFolder()
    {
        folder.deleteRecursively();
        records.deleteRecursively();
    }

    /** What the next desktop chooser started answers, and after how long. */
    static void answerNext (std::optional<juce::File> file, double delaySeconds)
    {
        setenv ("ZVK_FAKE_CHOOSER_ANSWER", file.has_value() ? file->getFullPathName().toRawUTF8() : "", 1);
        setenv ("ZVK_FAKE_CHOOSER_DELAY", juce::String (delaySeconds).toRawUTF8(), 1);
    }

    juce::File file (const juce::String& name)
    {
        auto f = folder.getChildFile (name);
        f.replaceWithText ("x");
        return f;
    }

    /** The lines of the records the desktop choosers left, all of them. */
    juce::StringArray recordLines() const
    {
        juce::StringArray lines;

        for (auto& f : records.findChildFiles (juce::File::findFiles, false, "*.txt"))
            lines.addLines (f.loadFileAsString());

        return lines;
    }
};

enum class Chooser
{
    window,   // JUCE's own chooser window
    desktop   // the desktop's chooser program
};

std::string chooserName (const ::testing::TestParamInfo<Chooser>& info)
{
    return info.param == Chooser::window ? "Window" : "Desktop";
}

/** What one chooser call got back: how often it called back, and the last answer. */
struct Answer
{
    int calls = 0;
    std::optional<juce::File> file;

    std::function<void (std::optional<juce::File>)> callback()
    {
        return [this] (std::optional<juce::File> f) {
            ++calls;
            file = f;
        };
    }
};
}

//==============================================================================
TEST (ChooserPatterns, EachExtensionIsListedInEveryCase)
{
    const struct
    {
        const char* patterns;
        std::vector<const char*> match, noMatch;
        int numPatterns;
    } cases[] {
        { "*.SET", { "device.set", "STUDIO.SET", "a.Set", "b.sEt", "c.seT" }, { "device.se", "set", "a.set.txt" }, 8 },
        { "*.bin", { "FW.BIN", "fw.bin", "Fw.Bin" }, { "fw.bi", "fw.bin.old" }, 8 },
        { "*.bin;*.SET", { "x.BIN", "y.set" }, { "z.txt" }, 16 },
        { "*.mp3", { "a.MP3", "a.mp3" }, { "a.mp4" }, 4 },
        { "*", { "anything", "A.B" }, {}, 1 },
        { "*.abcdefg", { "x.abcdefg", "x.ABCDEFG" }, { "x.abc" }, 2 },
    };

    for (auto& c : cases)
    {
        const auto result = juce::StringArray::fromTokens (JuceUserDialogs::patternsForEveryCase (c.patterns), ";", "");

        EXPECT_EQ (result.size(), c.numPatterns) << c.patterns << " gave " << result.joinIntoString (";");

        const auto matches = [&] (const juce::String& name) {
            for (auto& p : result)
                if (name.matchesWildcard (p, false))
                    return true;

            return false;
        };

        for (auto* name : c.match)
            EXPECT_TRUE (matches (name)) << c.patterns << ": " << name;

        for (auto* name : c.noMatch)
            EXPECT_FALSE (matches (name)) << c.patterns << ": " << name;
    }
}

//==============================================================================
struct ChooserListing : public ::testing::TestWithParam<Chooser>
{
};

// Configuration files and firmware images are listed whatever the case of their extension,
// in JUCE's chooser window and in the desktop's chooser alike.
TEST_P (ChooserListing, FilesOfEitherCaseAreListed)
{
    const struct
    {
        juce::String patterns;
        std::set<juce::String> listed;
    } cases[] {
        { ConfigurationFile::pattern, { "device.set", "STUDIO.SET" } },
        { FirmwareUpdater::chooserPatterns, { "FW.BIN", "fw.bin" } },
    };

    for (auto& c : cases)
    {
        ChooserFolder chooser;

        for (auto* name : { "device.set", "STUDIO.SET", "FW.BIN", "fw.bin", "notes.txt" })
            chooser.file (name);

        JuceUserDialogs dialogs (GetParam() == Chooser::desktop);
        Answer answer;
        dialogs.chooseFileToOpen ("Listing", chooser.folder, c.patterns, answer.callback());

        std::set<juce::String> listed;

        if (GetParam() == Chooser::window)
        {
            ASSERT_TRUE (awaitShownWindows<juce::FileChooserDialogBox> ("Listing", 1));

            for (auto& name : listedFiles (*shownWindows<juce::FileChooserDialogBox> ("Listing").front()))
                listed.insert (name);

            ASSERT_TRUE (answerChooser ("Listing", std::nullopt));
        }

        ASSERT_TRUE (pumpUntil ([&] { return answer.calls > 0; }, 5000)) << c.patterns;

        if (GetParam() == Chooser::desktop)
            for (auto& line : chooser.recordLines())
                if (line.startsWith ("listed "))
                    listed.insert (line.fromFirstOccurrenceOf ("listed ", false, false));

        EXPECT_EQ (listed, c.listed) << c.patterns << " gave the chooser " << JuceUserDialogs::patternsForEveryCase (c.patterns);
        EXPECT_FALSE (answer.file.has_value());
    }
}

//==============================================================================
struct TwoChoosers : public ::testing::TestWithParam<Chooser>
{
};

// A second chooser opened before the first is answered must not end the first one's flow.
TEST_P (TwoChoosers, BothAreAnsweredAndEachCallsBackOnce)
{
    ChooserFolder chooser;
    const auto saved = chooser.folder.getChildFile ("rack.SET");
    JuceUserDialogs dialogs (GetParam() == Chooser::desktop);
    Answer first, second;

    // The desktop's choosers answer by themselves: the first after the second has opened.
    ChooserFolder::answerNext (saved, 1.5);
    dialogs.chooseFileToSave ("First", chooser.folder, "*.SET", first.callback());
    ChooserFolder::answerNext (std::nullopt, 0.2);
    dialogs.chooseFileToOpen ("Second", chooser.folder, "*.bin", second.callback());

    EXPECT_EQ (dialogs.getNumOpenChoosers(), 2);

    if (GetParam() == Chooser::window)
    {
        ASSERT_TRUE (awaitShownWindows<juce::FileChooserDialogBox> ("First", 1)) << "the second chooser closed the first";
        ASSERT_TRUE (awaitShownWindows<juce::FileChooserDialogBox> ("Second", 1));

        // The second is in front: answered first, as a user would.
        ASSERT_TRUE (answerChooser ("Second", std::nullopt));
        ASSERT_TRUE (pumpUntil ([&] { return second.calls > 0; }, 5000));
        ASSERT_TRUE (answerChooser ("First", saved));
    }

    EXPECT_TRUE (pumpUntil ([&] { return first.calls > 0 && second.calls > 0; }, 10000))
        << "first called back " << first.calls << " times, second " << second.calls;
    pumpFor (200);

    EXPECT_EQ (first.calls, 1);
    EXPECT_EQ (second.calls, 1);
    EXPECT_EQ (first.file.value_or (juce::File()), saved);
    EXPECT_FALSE (second.file.has_value());
    EXPECT_EQ (dialogs.getNumOpenChoosers(), 0);
}

INSTANTIATE_TEST_SUITE_P (Kinds, ChooserListing, ::testing::Values (Chooser::window, Chooser::desktop), chooserName);
INSTANTIATE_TEST_SUITE_P (Kinds, TwoChoosers, ::testing::Values (Chooser::window, Chooser::desktop), chooserName);

// Boxes are windows of their own: two questions and a chooser open together are each answered.
TEST (AlertBoxes, TwoQuestionsOverAnOpenChooserAreEachAnswered)
{
    ChooserFolder chooser;
    JuceUserDialogs dialogs (false);
    Answer file;
    std::vector<bool> answersA, answersB;

    dialogs.chooseFileToOpen ("Beneath", chooser.folder, "*.bin", file.callback());
    dialogs.askTwoButtons ("Question A", "A?", "Yes", "No", [&] (bool yes) { answersA.push_back (yes); });
    dialogs.askTwoButtons ("Question B", "B?", "Yes", "No", [&] (bool yes) { answersB.push_back (yes); });

    ASSERT_TRUE (awaitShownWindows<juce::AlertWindow> ("Question A", 1));
    ASSERT_TRUE (awaitShownWindows<juce::AlertWindow> ("Question B", 1));
    ASSERT_TRUE (awaitShownWindows<juce::FileChooserDialogBox> ("Beneath", 1));

    ASSERT_TRUE (answerBox ("Question B", "No"));
    ASSERT_TRUE (pumpUntil ([&] { return ! answersB.empty(); }, 5000));
    ASSERT_TRUE (answerBox ("Question A", "Yes"));
    ASSERT_TRUE (pumpUntil ([&] { return ! answersA.empty(); }, 5000));
    ASSERT_TRUE (answerChooser ("Beneath", std::nullopt));
    ASSERT_TRUE (pumpUntil ([&] { return file.calls > 0; }, 5000));
    pumpFor (200);

    EXPECT_EQ (answersA, std::vector<bool> { true });
    EXPECT_EQ (answersB, std::vector<bool> { false });
    EXPECT_EQ (file.calls, 1);
}

//==============================================================================
namespace
{
/** The registry's update and configuration flows, answered through JUCE's own windows. */
struct FlowsWithRealDialogs : public UpdateFlowTest
{
    JuceUserDialogs realDialogs { false };
    ChooserFolder chooser;

    UserDialogs& registryDialogs() override { return realDialogs; }

    static constexpr const char* boxTitle = "ZVK Remote";

    bool awaitBoxes (size_t n)
    {
        return pumpRediscovering ([&] { return shownWindows<juce::AlertWindow> (boxTitle).size() == n; });
    }

    bool answerBoxes (size_t n, const juce::String& button)
    {
        for (size_t i = 0; i < n; ++i)
        {
            if (! answerBox (boxTitle, button))
                return false;

            if (! awaitShownWindows<juce::AlertWindow> (boxTitle, n - i - 1))
                return false;
        }

        return true;
    }
};
}

// Two browser devices updated together get a chooser each; cancelling both ends both flows, so
// neither device is left waiting and a later update of either is asked about again.
TEST_F (FlowsWithRealDialogs, TwoBrowserDevicesChoosingTogetherBothEnd)
{
    addDevice ("browser", 11);
    addDevice ("browser", 12);
    startAndWait ({ 11, 12 });

    request (11);
    request (12);
    ASSERT_TRUE (awaitBoxes (2));
    ASSERT_TRUE (answerBoxes (2, "OK"));

    const auto& title = FirmwareUpdater::chooserTitle;
    ASSERT_TRUE (awaitShownWindows<juce::FileChooserDialogBox> (title, 2)) << "one chooser closed the other";
    ASSERT_TRUE (answerChooser (title, std::nullopt));
    ASSERT_TRUE (awaitShownWindows<juce::FileChooserDialogBox> (title, 1));
    ASSERT_TRUE (answerChooser (title, std::nullopt));
    ASSERT_TRUE (awaitShownWindows<juce::FileChooserDialogBox> (title, 0));
    pumpFor (200);

    auto& browsers = updates().getBrowserUpdater();
    EXPECT_FALSE (browsers.isBusyWith (*device (11)));
    EXPECT_FALSE (browsers.isBusyWith (*device (12)));
    EXPECT_EQ (browsers.getNumThreads(), 0);

    for (auto host : { 11, 12 })
    {
        request (host);
        EXPECT_TRUE (awaitBoxes (1)) << "a later update of device " << host << " was not asked about";
        ASSERT_TRUE (answerBoxes (1, "Cancel"));
    }
}

// A W9 coming back in update mode while a configuration's Save chooser is open gets its own
// question and chooser; cancelling those sends the W9 back, and the save still goes ahead.
TEST_F (FlowsWithRealDialogs, AW9BackInUpdateModeLeavesAnOpenSaveChooserItsAnswer)
{
    addDevice ("browser", 11);
    const auto w9 = addDevice ("w9", 12);
    startAndWait ({ 11, 12 });

    node (11).setProperty (DeviceSaveConfig_RO, true, nullptr);
    ASSERT_TRUE (awaitShownWindows<juce::FileChooserDialogBox> (ConfigurationFlows::saveTitle, 1));

    request (12);
    ASSERT_TRUE (awaitBoxes (1));
    ASSERT_TRUE (answerBoxes (1, "OK"));
    ASSERT_TRUE (awaitShownWindows<juce::FileChooserDialogBox> (FirmwareUpdater::chooserTitle, 1));
    EXPECT_EQ (shownWindows<juce::FileChooserDialogBox> (ConfigurationFlows::saveTitle).size(), 1u) << "the firmware chooser closed the Save chooser";

    ASSERT_TRUE (answerChooser (FirmwareUpdater::chooserTitle, std::nullopt));
    EXPECT_TRUE (awaitUpdateModeRequests (w9, { 1, 0 })) << ::testing::PrintToString (updateModeRequests (w9));

    const auto saved = chooser.folder.getChildFile ("rack-left.SET");
    ASSERT_TRUE (answerChooser (ConfigurationFlows::saveTitle, saved));
    ASSERT_TRUE (pumpUntil ([&] { return saved.existsAsFile() && UpdateFlows::of (*tree).getConfigurationFlows().getNumRunning() == 0; }, 5000));
    EXPECT_TRUE (saved.loadFileAsString().startsWith ("# NQP4 Configuration File")) << saved.loadFileAsString();
    EXPECT_EQ (realDialogs.getNumOpenChoosers(), 0);
}
