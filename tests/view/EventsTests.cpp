#include "look/RemoteLookAndFeel.h"
#include "support/TestHelpers.h"
#include "view/EventFilter.h"
#include "view/EventsComponent.h"
#include "view/ViewTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using Record = EventLogReader::Record;

const juce::Time now (2026, 11, 16, 15, 0, 0, 0, true);   // Wednesday 16 December 2026, 3pm

Record record (juce::Time time, const juce::String& name, const juce::String& mac, const juce::String& message, int level)
{
    Record r;
    r.time = time;
    r.typeName = "W9";
    r.name = name;
    r.macAddress = mac;
    r.ipAddress = "10.1.0." + mac.getLastCharacters (1);
    r.message = message;
    r.level = level;
    return r;
}

/** Newest first, as the reader hands them on. */
std::shared_ptr<EventLogReader::Result> plantLog()
{
    auto result = std::make_shared<EventLogReader::Result>();
    const auto hoursAgo = [] (double h) { return now - juce::RelativeTime::hours (h); };

    result->records = {
        record (hoursAgo (0.5), "Studio A", "02-00-00-00-00-01", "PSU 2 Fault", 2),
        record (hoursAgo (1), "Rack \"Left\"", "02-00-00-00-00-02", "Went offline", 2),
        record (hoursAgo (2), "Studio A", "02-00-00-00-00-01", "Came online", 1),
        record (hoursAgo (20), "Rack \"Left\"", "02-00-00-00-00-02", "Came online", 1),   // yesterday
        record (hoursAgo (24 * 5), "Studio B", "02-00-00-00-00-03", "Audio Sync Unlocked", 2),   // last week
        record (hoursAgo (24 * 40), "Studio B", "02-00-00-00-00-03", "Came online", 1),   // last month
    };

    EventLogReader::indexForSearch (*result);
    return result;
}

juce::StringArray messagesShown (const std::vector<Record>& records, const std::vector<int>& shown)
{
    juce::StringArray texts;

    for (auto i : shown)
        texts.add (records[(size_t) i].name + ": " + records[(size_t) i].message);

    return texts;
}
}

//==============================================================================
TEST (EventFilterTest, DaysFaultsSelectionAndWordsEachNarrowTheList)
{
    const auto log = plantLog();

    struct Case
    {
        const char* what;
        EventFilter filter;
        juce::StringArray expected;
    };

    const auto make = [] (auto change) {
        EventFilter f;
        change (f);
        return f;
    };

    const std::vector<Case> cases {
        { "today, by default", {}, { "Studio A: PSU 2 Fault", "Rack \"Left\": Went offline", "Studio A: Came online" } },
        { "since yesterday", make ([] (EventFilter& f) { f.days = EventFilter::Days::sinceYesterday; }), { "Studio A: PSU 2 Fault", "Rack \"Left\": Went offline", "Studio A: Came online", "Rack \"Left\": Came online" } },
        { "last 7 days, faults only", make ([] (EventFilter& f) { f.days = EventFilter::Days::lastSevenDays; f.faultsOnly = true; }), { "Studio A: PSU 2 Fault", "Rack \"Left\": Went offline", "Studio B: Audio Sync Unlocked" } },
        { "all days, one device selected", make ([] (EventFilter& f) { f.days = EventFilter::Days::all; f.selectedOnly = true; f.selectedMacs = { "02-00-00-00-00-03" }; }), { "Studio B: Audio Sync Unlocked", "Studio B: Came online" } },
        { "selection asked but empty", make ([] (EventFilter& f) { f.selectedOnly = true; }), {} },
        { "words in any case, every one must be found", make ([] (EventFilter& f) { f.days = EventFilter::Days::all; f.text = "studio  ONLINE"; }), { "Studio A: Came online", "Studio B: Came online" } },
        { "a MAC fragment", make ([] (EventFilter& f) { f.days = EventFilter::Days::all; f.text = "00-02"; }), { "Rack \"Left\": Went offline", "Rack \"Left\": Came online" } },
        { "an address", make ([] (EventFilter& f) { f.text = "10.1.0.1"; }), { "Studio A: PSU 2 Fault", "Studio A: Came online" } },
        { "no word spans two entries", make ([] (EventFilter& f) { f.days = EventFilter::Days::all; f.text = "faultrack"; }), {} },
        { "a word found nowhere", make ([] (EventFilter& f) { f.days = EventFilter::Days::all; f.text = "studio nothing"; }), {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (messagesShown (log->records, c.filter.apply (*log, now)), c.expected) << c.what;
}

//==============================================================================
namespace
{
struct EventsComponentTest : public ::testing::Test
{
    zvktest::ScopedConfigFolder config;
    zvktest::FakeDialogs dialogs;
    RemoteLookAndFeel lookAndFeel;
    juce::StringArray selected;
    std::vector<ActiveDevice> activeNow;
    std::unique_ptr<EventsComponent> events;

    void SetUp() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        events = std::make_unique<EventsComponent> (dialogs, EventsComponent::Sources { [this] { return selected; }, [this] { return activeNow; } });
        events->setSize (1000, 320);
    }

    void TearDown() override
    {
        events.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    /** The log as it would read now: the fixed plant log moved to the present. */
    static std::shared_ptr<EventLogReader::Result> presentLog()
    {
        auto log = plantLog();
        const auto shift = juce::Time::getCurrentTime() - now;

        for (auto& r : log->records)
            r.time = r.time + shift;

        return log;
    }

    void picture (const juce::String& name)
    {
        zvktest::savePng (events->createComponentSnapshot (events->getLocalBounds()), name);
    }
};
}

TEST_F (EventsComponentTest, TheListShowsTheFilteredEntriesAndExportsExactlyWhatItShows)
{
    EXPECT_EQ (events->getStatusText(), "Reading the event log...");
    events->setSnapshot (presentLog());

    auto filter = events->getFilter();
    filter.days = EventFilter::Days::lastSevenDays;
    filter.faultsOnly = true;
    events->setFilter (filter);

    const auto rows = events->getShownRows();
    ASSERT_EQ (rows.size(), 3u);
    const std::initializer_list<juce::String> offlineRow { EventsComponent::formatTime (presentLog()->records[1].time), "Rack \"Left\"",
                                                           "10.1.0.2", "02-00-00-00-00-02", "Fault", "Went offline" };
    EXPECT_EQ (rows[1], juce::StringArray (offlineRow));
    EXPECT_EQ (events->getStatusText(), "3 of 6 entries shown");
    picture ("events_faults_last_week");

    // "Export..." writes the header and the three rows, as RFC 4180 has it.
    const auto file = config.getFolder().getChildFile ("night shift");
    dialogs.fileAnswers.push_back (file);
    events->exportShown();

    const auto written = file.withFileExtension ("csv");
    ASSERT_TRUE (written.existsAsFile());
    juce::MemoryBlock bytes;
    written.loadFileAsData (bytes);
    const auto lines = juce::StringArray::fromTokens (bytes.toString(), "\n", "");
    EXPECT_EQ (lines[0], "\"Time\",\"Device\",\"Address\",\"MAC\",\"Level\",\"Message\"\r");
    EXPECT_EQ (lines[2], "\"" + rows[1][0] + "\",\"Rack \"\"Left\"\"\",\"10.1.0.2\",\"02-00-00-00-00-02\",\"Fault\",\"Went offline\"\r");
    EXPECT_EQ (lines.size(), 5);   // header, three rows, and nothing after the last CR LF

    // A file that cannot be written is said, and nothing claims it was.
    const auto folderInTheWay = config.getFolder().getChildFile ("taken.csv");
    ASSERT_TRUE (folderInTheWay.createDirectory());
    EXPECT_FALSE (events->writeCsv (folderInTheWay));
    ASSERT_EQ (dialogs.count ("warning"), 1);
    EXPECT_TRUE (dialogs.shown.back().message.contains ("could not be written"));
}

TEST_F (EventsComponentTest, SelectedDevicesOnlyFollowsTheDeviceListsSelection)
{
    events->setSnapshot (presentLog());
    selected = { "02-00-00-00-00-01" };

    auto filter = events->getFilter();
    filter.selectedOnly = true;
    events->setFilter (filter);
    EXPECT_EQ (events->getShownRows().size(), 2u);

    // The user selects another device in the list: the list follows without a click here.
    selected = { "02-00-00-00-00-02" };
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return events->getShownRows().size() == 1; }, 3000));
    EXPECT_EQ (events->getShownRows()[0][5], "Went offline");
}

TEST_F (EventsComponentTest, ActiveListsWhatIsWrongNowSinceWhenAndEmptiesAsDevicesRecover)
{
    events->setSnapshot (presentLog());

    ActiveDevice offline { "02-00-00-00-00-02", "Rack \"Left\"", "10.1.0.2", "Offline", true, {} };
    ActiveDevice alarm { "02-00-00-00-00-01", "Studio A", "10.1.0.1", "PSU 2 Fault", false, {} };
    ActiveDevice untold { "02-00-00-00-00-09", "Spare", "10.1.0.9", "Offline", true, {} };
    activeNow = { untold, offline, alarm };

    events->setMode (EventsComponent::Mode::active);
    const auto rows = events->getShownRows();
    const auto log = presentLog();

    ASSERT_EQ (rows.size(), 3u);
    const std::initializer_list<juce::String> alarmRow { "Studio A", "10.1.0.1", "02-00-00-00-00-01", "PSU 2 Fault",
                                                         EventsComponent::formatTime (log->records[0].time) };
    EXPECT_EQ (rows[0], juce::StringArray (alarmRow));
    EXPECT_EQ (rows[1][4], EventsComponent::formatTime (log->records[1].time));
    EXPECT_EQ (rows[2][0], "Spare");   // the log does not say since when
    EXPECT_EQ (rows[2][4], "");
    EXPECT_EQ (events->getStatusText(), "3 devices want attention");
    picture ("events_active");

    activeNow.clear();
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return events->getShownRows().empty(); }, 3000));
    EXPECT_EQ (events->getStatusText(), "Every device is online with no alarm");
}

TEST_F (EventsComponentTest, UnreadableFilesAreNamedUnderTheList)
{
    auto log = presentLog();
    log->unreadableFiles.add (config.getFolder().getChildFile ("RemoteLog_2_11_2026.xml"));
    events->setSnapshot (log);

    auto filter = events->getFilter();
    filter.days = EventFilter::Days::all;
    events->setFilter (filter);
    EXPECT_EQ (events->getStatusText(), "6 of 6 entries shown; left out, could not be read: RemoteLog_2_11_2026.xml");
}
