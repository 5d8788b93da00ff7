#include "registry/EventLog.h"
#include "registry/EventLogFollower.h"
#include "registry/EventLogReader.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
struct EventLogReaderTest : public ::testing::Test
{
    zvktest::ScopedConfigFolder config;
    zvktest::FakeDialogs dialogs;

    juce::File folder() const { return config.programFolder(); }

    /** A log file written by the program's own log for the given day, with these entries. */
    juce::File writeDay (juce::Time day, const std::vector<EventLog::Entry>& entries)
    {
        EventLog log (dialogs, day);

        for (const auto& e : entries)
            EXPECT_TRUE (log.append (e));

        return log.getFile();
    }

    static juce::StringArray messages (const EventLogReader::Result& result)
    {
        juce::StringArray texts;

        for (const auto& r : result.records)
            texts.add (r.message);

        return texts;
    }
};
}

//==============================================================================
TEST (EventLogReaderTime, ReadsTheLogsOwnTimeTextAndNothingElse)
{
    // clang-format off
    struct Case { const char* text; bool ok; int year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0; };
    const Case cases[] = {
        { "14 Dec 2026 4:04:13pm",  true,  2026, 11, 14, 16,  4, 13 },
        { "1 Jan 2027 12:00:00am",  true,  2027,  0,  1,  0,  0,  0 },
        { "29 Feb 2028 12:30:59pm", true,  2028,  1, 29, 12, 30, 59 },
        { "31 Feb 2026 1:00:00pm",  false },   // no such day
        { "14 Foo 2026 4:04:13pm",  false },
        { "14 Dec 2026 13:04:13pm", false },
        { "14 Dec 2026 4:04pm",     false },
        { "14 Dec 2026 4:04:13",    false },
        { "14 Dec 2026",            false },
        { "",                       false },
        { "x4 Dec 2026 4:04:13pm",  false },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        juce::Time time;
        ASSERT_EQ (EventLogReader::parseTime (c.text, time), c.ok);

        if (c.ok)
        {
            EXPECT_EQ (time, juce::Time (c.year, c.month, c.day, c.hours, c.minutes, c.seconds, 0, true));
        }
    }

    // Whatever the log writes reads back as the same second.
    for (const auto t : { juce::Time (2026, 11, 16, 0, 5, 9, 0, true), juce::Time (2026, 6, 1, 12, 0, 0, 0, true),
                          juce::Time (2026, 6, 1, 23, 59, 59, 0, true) })
    {
        juce::Time read;
        ASSERT_TRUE (EventLogReader::parseTime (EventLog::formatTime (t), read)) << EventLog::formatTime (t);
        EXPECT_EQ (read, t);
    }
}

TEST_F (EventLogReaderTest, EveryLogFileOfTheFolderIsReadBackNewestFirstWithEveryField)
{
    const auto monday = juce::Time (2026, 11, 14, 10, 0, 0, 0, true);
    const auto tuesday = juce::Time (2026, 11, 15, 10, 0, 0, 0, true);

    writeDay (monday, { { "W9", "02-00-00-00-00-01", "10.0.0.1", "Studio A", "Came online", EventLog::ordinary }, { "Browser Device", "02-00-00-00-00-02", "10.0.0.2", "Rack, \"Left\"", "Went offline", EventLog::fault } });
    juce::Thread::sleep (1100);   // a later second for the next file's entry
    writeDay (tuesday, { { "W9", "02-00-00-00-00-01", "10.0.0.1", "Studio A", "PSU 1 failed", EventLog::fault } });

    // Not a log file of ours: ignored.
    folder().getChildFile ("ZVKRemote.xml").replaceWithText ("<Devices/>");

    const auto result = EventLogReader::readFolder (folder());

    EXPECT_TRUE (result.unreadableFiles.isEmpty());
    ASSERT_EQ (messages (result), juce::StringArray ({ "PSU 1 failed", "Went offline", "Came online" }));

    const auto& offline = result.records[1];
    EXPECT_EQ (offline.typeName, "BrowserDevice");
    EXPECT_EQ (offline.macAddress, "02-00-00-00-00-02");
    EXPECT_EQ (offline.ipAddress, "10.0.0.2");
    EXPECT_EQ (offline.name, "Rack, \"Left\"");
    EXPECT_EQ (offline.level, EventLog::fault);
    EXPECT_LE (std::abs ((offline.time - juce::Time::getCurrentTime()).inSeconds()), 30.0);
    EXPECT_GT (result.records[0].time, result.records[1].time);
}

TEST_F (EventLogReaderTest, UnreadableOrCutOffFilesAreSkippedAndNamedAndTheRestIsRead)
{
    const auto good = writeDay (juce::Time (2026, 11, 14, 10, 0, 0, 0, true),
                                { { "W9", "02-00-00-00-00-01", "10.0.0.1", "Studio A", "Came online", EventLog::ordinary } });
    const auto whole = good.loadFileAsString();

    struct Case
    {
        const char* name;
        juce::String content;
        bool named;
    };

    const Case cases[] = {
        { "RemoteLog_2_11_2026.xml", whole.substring (0, whole.length() / 2), true },   // cut off mid-write
        { "RemoteLog_3_11_2026.xml", "<Devices><W9 MacAddress=\"x\"/></Devices>", true },   // not a log
        { "RemoteLog_4_11_2026.xml", "\x01\x02 binary", true },
        { "RemoteLog_5_11_2026.xml", "", false },   // just created: nothing to say
    };

    for (const auto& c : cases)
        ASSERT_TRUE (folder().getChildFile (c.name).replaceWithText (c.content));

    // An entry whose time cannot be read is left out and counted.
    folder().getChildFile ("RemoteLog_6_11_2026.xml").replaceWithText ("<W9Log><W9 MacAddress=\"m\"><Log Level=\"1\" IP=\"i\" Name=\"n\" Msg=\"kept\" Time=\"1 Dec 2026 1:00:00pm\"/>"
                                                                       "<Log Level=\"2\" IP=\"i\" Name=\"n\" Msg=\"lost\" Time=\"yesterday\"/></W9></W9Log>");

    const auto result = EventLogReader::readFolder (folder());

    EXPECT_EQ (messages (result), juce::StringArray ({ "Came online", "kept" }));
    EXPECT_EQ (result.entriesWithoutTime, 1);

    juce::StringArray named;
    for (const auto& f : result.unreadableFiles)
        named.add (f.getFileName());

    for (const auto& c : cases)
        EXPECT_EQ (named.contains (c.name), c.named) << c.name;
}

//==============================================================================
TEST_F (EventLogReaderTest, TheFollowerHandsOnTheLogAndEachChangeToItOnTheMessageThread)
{
    EventLog log (dialogs);
    ASSERT_TRUE (log.append ({ "W9", "02-00-00-00-00-01", "10.0.0.1", "Studio A", "Came online", EventLog::ordinary }));

    std::vector<std::shared_ptr<const EventLogReader::Result>> seen;
    bool allOnMessageThread = true;

    EventLogFollower follower (
        folder(), [&] (std::shared_ptr<const EventLogReader::Result> s) {
            allOnMessageThread = allOnMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
            seen.push_back (std::move (s));
        },
        100);

    const auto latest = [&] { return seen.empty() ? juce::StringArray() : messages (*seen.back()); };
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return latest() == juce::StringArray ("Came online"); }, 5000));

    // A new entry, and a file that cannot be read beside it: both are seen, the file named.
    ASSERT_TRUE (log.append ({ "W9", "02-00-00-00-00-01", "10.0.0.1", "Studio A", "PSU 1 Fault", EventLog::fault }));
    const auto broken = folder().getChildFile ("RemoteLog_3_3_2025.xml");
    ASSERT_TRUE (broken.replaceWithText ("<W9Log><W9 MacAddress="));
    follower.checkNow();

    ASSERT_TRUE (zvktest::pumpUntil ([&] { return latest() == juce::StringArray ({ "PSU 1 Fault", "Came online" }) && seen.back()->unreadableFiles.contains (broken); },
                                     5000));

    // Mended, it is read; removed, its entries go.
    ASSERT_TRUE (broken.replaceWithText ("<W9Log><W9 MacAddress=\"m\"><Log Level=\"1\" IP=\"i\" Name=\"n\" Msg=\"old\" Time=\"3 Apr 2025 1:00:00pm\"/></W9></W9Log>"));
    follower.checkNow();
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return latest().contains ("old") && seen.back()->unreadableFiles.isEmpty(); }, 5000));
    EXPECT_EQ (seen.back()->deviceMacs, juce::StringArray ({ "02-00-00-00-00-01", "m" }));

    ASSERT_TRUE (broken.deleteFile());
    follower.checkNow();
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return ! latest().contains ("old"); }, 5000));
    EXPECT_TRUE (allOnMessageThread);

    // The search text holds each entry's words in lower case, one entry after another.
    const auto& last = *seen.back();
    ASSERT_EQ (last.searchStart.size(), 2u);
    EXPECT_EQ (last.searchText.substr (0, last.searchStart[1]), std::string ("studio a\n10.0.0.1\n02-00-00-00-00-01\nw9\npsu 1 fault") + '\0');
}
