#include "registry/EventLog.h"
#include "support/FakeDevice.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
struct EventLogTest : public ::testing::Test
{
    zvktest::ScopedConfigFolder config;
    zvktest::FakeDialogs dialogs;

    static EventLog::Entry entry (const juce::String& type, const juce::String& mac, const juce::String& message,
                                  int level = EventLog::ordinary)
    {
        return { type, mac, "192.168.1.20", "Studio " + type, message, level };
    }

    static juce::StringArray attributeNames (const juce::XmlElement& e)
    {
        juce::StringArray names;

        for (int i = 0; i < e.getNumAttributes(); ++i)
            names.add (e.getAttributeName (i));

        return names;
    }

    static juce::StringArray messagesOf (const juce::XmlElement& deviceElement)
    {
        juce::StringArray messages;

        for (auto* log : deviceElement.getChildWithTagNameIterator ("Log"))
            messages.add (log->getStringAttribute ("Msg"));

        return messages;
    }
};
}

//==============================================================================
TEST (EventLogNames, FileIsNamedByDayOfWeekMonthAndYearCountingFromZero)
{
    // clang-format off
    struct Case { int year, month, day; const char* expected; };
    // clang-format on

    // clang-format off
    const Case cases[] = {
        { 2026, 11, 14, "RemoteLog_1_11_2026.xml" },   // Monday 14 December 2026
        { 2026, 11, 21, "RemoteLog_1_11_2026.xml" },   // every Monday of that December shares it
        { 2026,  0,  4, "RemoteLog_0_0_2026.xml" },    // a Sunday in January
        { 2027,  4, 15, "RemoteLog_6_4_2027.xml" },    // Saturday 15 May 2027
    };
    // clang-format on

    for (const auto& c : cases)
        EXPECT_EQ (EventLog::fileNameFor (juce::Time (c.year, c.month, c.day, 10, 0, 0, 0, true)), c.expected)
            << c.year << "-" << c.month + 1 << "-" << c.day;
}

TEST (EventLogNames, TimeIsWrittenInTwelveHourFormWithTwoDigitMinutesAndSeconds)
{
    // clang-format off
    struct Case { int month, day, hours, minutes, seconds; const char* expected; };
    // clang-format on

    // clang-format off
    const Case cases[] = {
        { 11, 14, 16,  4, 13, "14 Dec 2026 4:04:13pm" },
        {  0,  3,  9, 30,  0, "3 Jan 2026 9:30:00am" },
        {  5, 30,  0,  5,  9, "30 Jun 2026 12:05:09am" },
        {  6,  1, 12,  0,  0, "1 Jul 2026 12:00:00pm" },
        {  8,  9, 23, 59, 59, "9 Sep 2026 11:59:59pm" },
    };
    // clang-format on

    for (const auto& c : cases)
        EXPECT_EQ (EventLog::formatTime (juce::Time (2026, c.month, c.day, c.hours, c.minutes, c.seconds, 0, true)),
                   c.expected);
}

//==============================================================================
TEST_F (EventLogTest, OpeningCreatesTodaysEmptyFileInTheProgramFolder)
{
    ASSERT_FALSE (config.programFolder().exists());

    EventLog log (dialogs);

    const auto expected = config.programFolder().getChildFile (EventLog::fileNameFor (juce::Time::getCurrentTime()));
    EXPECT_EQ (log.getFile(), expected);
    EXPECT_TRUE (expected.existsAsFile());
    EXPECT_EQ (expected.getSize(), 0);
    EXPECT_TRUE (dialogs.shown.empty());
}

TEST_F (EventLogTest, OpeningLeavesAnExistingLogAlone)
{
    const auto day = juce::Time (2026, 11, 14, 9, 0, 0, 0, true);
    const auto file = config.programFolder().getChildFile (EventLog::fileNameFor (day));
    ASSERT_TRUE (file.create());
    ASSERT_TRUE (file.replaceWithText ("<W9Log><W9 MacAddress=\"X\"/></W9Log>"));

    EventLog log (dialogs, day);

    EXPECT_EQ (file.loadFileAsString(), "<W9Log><W9 MacAddress=\"X\"/></W9Log>");
    EXPECT_TRUE (dialogs.shown.empty());
}

TEST_F (EventLogTest, FileThatCannotBeCreatedShowsTheWarningOnceAndEntriesAreDropped)
{
    // A plain file where the program folder should be: nothing can be created inside it.
    ASSERT_TRUE (config.programFolder().replaceWithText ("not a folder"));

    EventLog log (dialogs);

    ASSERT_EQ (dialogs.shown.size(), 1u);
    EXPECT_EQ (dialogs.shown[0].kind, "warning");
    EXPECT_EQ (dialogs.shown[0].title, "W9 Failed to create Log File");
    EXPECT_EQ (dialogs.shown[0].message, "");

    EXPECT_FALSE (log.append (entry ("W9", "00-1A-2B-3C-4D-5E", "Came online")));
    EXPECT_EQ (dialogs.shown.size(), 1u);
    EXPECT_EQ (config.programFolder().loadFileAsString(), "not a folder");
}

TEST_F (EventLogTest, FolderInPlaceOfTheFileCountsAsFailure)
{
    const auto day = juce::Time::getCurrentTime();
    ASSERT_TRUE (config.programFolder().getChildFile (EventLog::fileNameFor (day)).getChildFile ("x").create());

    EventLog log (dialogs, day);

    EXPECT_EQ (dialogs.count ("warning"), 1);
    EXPECT_FALSE (log.append (entry ("W9", "00-1A-2B-3C-4D-5E", "Came online")));
    EXPECT_TRUE (log.getFile().getChildFile ("x").existsAsFile());
}

//==============================================================================
TEST_F (EventLogTest, FirstEntryTurnsTheEmptyFileIntoALogDocument)
{
    EventLog log (dialogs);
    const auto before = juce::Time::getCurrentTime();

    ASSERT_TRUE (log.append (entry ("W9", "00-1A-2B-3C-4D-5E", "Came online")));

    const auto text = log.getFile().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text;
    EXPECT_FALSE (text.contains ("DOCTYPE"));

    auto root = juce::parseXML (text);
    ASSERT_NE (root, nullptr);
    EXPECT_TRUE (root->hasTagName ("W9Log"));
    ASSERT_EQ (root->getNumChildElements(), 1);

    auto* device = root->getChildElement (0);
    EXPECT_EQ (device->getTagName(), "W9");
    EXPECT_EQ (attributeNames (*device).joinIntoString (" "), "MacAddress");
    EXPECT_EQ (device->getStringAttribute ("MacAddress"), "00-1A-2B-3C-4D-5E");
    ASSERT_EQ (device->getNumChildElements(), 1);

    auto* log0 = device->getChildElement (0);
    EXPECT_EQ (log0->getTagName(), "Log");
    EXPECT_EQ (attributeNames (*log0).joinIntoString (" "), "Level IP Name Msg Time");
    EXPECT_EQ (log0->getStringAttribute ("Level"), "1");
    EXPECT_EQ (log0->getStringAttribute ("IP"), "192.168.1.20");
    EXPECT_EQ (log0->getStringAttribute ("Name"), "Studio W9");
    EXPECT_EQ (log0->getStringAttribute ("Msg"), "Came online");

    // The entry's time is "now", within the second or two the test took.
    const auto after = juce::Time::getCurrentTime();
    const auto written = log0->getStringAttribute ("Time");
    EXPECT_TRUE (written == EventLog::formatTime (before) || written == EventLog::formatTime (after)) << written;
}

TEST_F (EventLogTest, EachDeviceKeepsItsOwnElementInOrderOfFirstAppearance)
{
    EventLog log (dialogs);

    ASSERT_TRUE (log.append (entry ("W9", "00-00-00-00-00-01", "Came online")));
    ASSERT_TRUE (log.append (entry ("W9", "00-00-00-00-00-02", "Came online")));
    ASSERT_TRUE (log.append (entry ("Browser", "00-00-00-00-00-01", "Came online")));
    ASSERT_TRUE (log.append (entry ("W9", "00-00-00-00-00-01", "PSU 2 Fault", EventLog::fault)));
    ASSERT_TRUE (log.append (entry ("W9", "00-00-00-00-00-02", "Audio Sync Unlocked", EventLog::fault)));

    auto root = juce::parseXML (log.getFile());
    ASSERT_NE (root, nullptr);
    ASSERT_EQ (root->getNumChildElements(), 3);

    // clang-format off
    struct Expected { const char* tag; const char* mac; const char* messages; };
    const Expected expected[] = {
        { "W9",      "00-00-00-00-00-01", "Came online|PSU 2 Fault" },
        { "W9",      "00-00-00-00-00-02", "Came online|Audio Sync Unlocked" },
        { "Browser", "00-00-00-00-00-01", "Came online" },
    };
    // clang-format on

    for (int i = 0; i < 3; ++i)
    {
        auto* e = root->getChildElement (i);
        EXPECT_EQ (e->getTagName(), expected[i].tag) << i;
        EXPECT_EQ (e->getStringAttribute ("MacAddress"), expected[i].mac) << i;
        EXPECT_EQ (messagesOf (*e).joinIntoString ("|"), expected[i].messages) << i;
    }

    EXPECT_EQ (root->getChildElement (0)->getChildElement (1)->getStringAttribute ("Level"), "2");
}

TEST_F (EventLogTest, DeviceElementIsFoundWhateverTheCaseOfItsTag)
{
    EventLog log (dialogs);
    ASSERT_TRUE (log.getFile().replaceWithText ("<W9Log><w9 MacAddress=\"00-1A-2B-3C-4D-5E\"/></W9Log>"));

    ASSERT_TRUE (log.append (entry ("W9", "00-1A-2B-3C-4D-5E", "Came online")));

    auto root = juce::parseXML (log.getFile());
    ASSERT_NE (root, nullptr);
    ASSERT_EQ (root->getNumChildElements(), 1);
    EXPECT_EQ (messagesOf (*root->getChildElement (0)).joinIntoString ("|"), "Came online");
}

TEST_F (EventLogTest, BlanksAreRemovedFromTheTypeName)
{
    EventLog log (dialogs);
    ASSERT_TRUE (log.append (entry ("Browser Box 2", "00-1A-2B-3C-4D-5E", "Came online")));

    auto root = juce::parseXML (log.getFile());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getChildElement (0)->getTagName(), "BrowserBox2");
}

TEST_F (EventLogTest, EntryOfADeviceThatNeverAnsweredGoesUnderTheBlankMac)
{
    EventLog log (dialogs);
    ASSERT_TRUE (log.append ({ "W9", "00-00-00-00-00-00", "---.---.---.---", "IP ---.---.---.---",
                               "Failed to connect", EventLog::fault }));

    auto root = juce::parseXML (log.getFile());
    ASSERT_NE (root, nullptr);
    auto* e = root->getChildElement (0);
    EXPECT_EQ (e->getStringAttribute ("MacAddress"), "00-00-00-00-00-00");
    EXPECT_EQ (e->getChildElement (0)->getStringAttribute ("Name"), "IP ---.---.---.---");
    EXPECT_EQ (e->getChildElement (0)->getStringAttribute ("IP"), "---.---.---.---");
    EXPECT_EQ (e->getChildElement (0)->getStringAttribute ("Level"), "2");
}

TEST_F (EventLogTest, TextsThatNeedEscapingSurviveTheRoundTrip)
{
    EventLog log (dialogs);
    const juce::String name = "Rack \"A\" <left> & 'right'";
    ASSERT_TRUE (log.append ({ "Browser", "00-1A-2B-3C-4D-5E", "10.0.0.1", name, "Came online", 1 }));

    auto root = juce::parseXML (log.getFile());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getChildElement (0)->getChildElement (0)->getStringAttribute ("Name"), name);
}

TEST_F (EventLogTest, UnreadableLogIsKeptAsideAndTheNewEntryStartsAFreshDocument)
{
    EventLog log (dialogs);
    const juce::String damaged = "<?xml version=\"1.0\"?>\n<W9Log><W9 MacAddress=\"00-00-00-00-00-01\"><Log Level=\"1\"";
    ASSERT_TRUE (log.getFile().replaceWithText (damaged, false, false, "\n"));

    ASSERT_TRUE (log.append (entry ("W9", "00-00-00-00-00-02", "Came online")));

    const auto kept = log.getUnreadableFileKept();
    ASSERT_TRUE (kept.existsAsFile());
    EXPECT_EQ (kept.getParentDirectory(), log.getFile().getParentDirectory());
    EXPECT_TRUE (kept.getFileName().startsWith (log.getFile().getFileName() + ".unreadable-")) << kept.getFileName();
    EXPECT_EQ (kept.loadFileAsString(), damaged);

    auto root = juce::parseXML (log.getFile());
    ASSERT_NE (root, nullptr);
    ASSERT_EQ (root->getNumChildElements(), 1);
    EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("MacAddress"), "00-00-00-00-00-02");

    // The fresh document keeps growing normally.
    ASSERT_TRUE (log.append (entry ("W9", "00-00-00-00-00-02", "PSU 1 On")));
    root = juce::parseXML (log.getFile());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (messagesOf (*root->getChildElement (0)).joinIntoString ("|"), "Came online|PSU 1 On");
}

TEST_F (EventLogTest, WritingLeavesNoTemporaryFilesBehind)
{
    EventLog log (dialogs);

    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE (log.append (entry ("W9", "00-1A-2B-3C-4D-5E", "Came online")));

    const auto files = config.programFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*");
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0], log.getFile());
}

//==============================================================================
TEST_F (EventLogTest, EntriesLoggedWithoutWaitingReachTheFileInOrderBeforeTheLogCloses)
{
    zvktest::FakeDevice a ("W9", "00-00-00-00-00-0A"), b ("Browser", "00-00-00-00-00-0B");
    juce::File file;

    {
        EventLog log (dialogs);
        file = log.getFile();

        // The registry's way of logging returns at once; the file is written on the log's thread.
        for (int i = 0; i < 50; ++i)
            log.logEvent (i % 2 == 0 ? static_cast<ZVKDevice&> (a) : b, "Entry " + juce::String (i), EventLog::ordinary);

        {
            EventLog::ScopedBatch batch (log);
            log.logEvent (a, "Batched 1", EventLog::fault);
            log.logEvent (b, "Batched 2", EventLog::ordinary);
        }

        log.logEvent (a, "Last", EventLog::ordinary);
    }

    // Closing the log wrote everything, each device's entries in the order they were made.
    auto root = juce::parseXML (file);
    ASSERT_NE (root, nullptr);
    ASSERT_EQ (root->getNumChildElements(), 2);

    juce::StringArray expectedA, expectedB;

    for (int i = 0; i < 50; ++i)
        (i % 2 == 0 ? expectedA : expectedB).add ("Entry " + juce::String (i));

    expectedA.add ("Batched 1");
    expectedA.add ("Last");
    expectedB.add ("Batched 2");

    EXPECT_EQ (messagesOf (*root->getChildByName ("W9")), expectedA);
    EXPECT_EQ (messagesOf (*root->getChildByName ("Browser")), expectedB);
}
