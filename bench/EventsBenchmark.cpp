// The Events window with a month of a plant's log: how soon the first page shows after it is
// opened, how long each filter takes, and how long a new entry holds the message thread.
//
// Usage: zvk_bench_events [--devices N] [--per-day K] [--days D] [--follow SECONDS]

#include "LoopIdleMeter.h"
#include "SilentDialogs.h"
#include "registry/AppDataFolder.h"
#include "registry/EventLog.h"
#include "registry/EventLogFollower.h"
#include "view/EventsComponent.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

juce::String macOf (int device)
{
    return juce::String::formatted ("02-5A-00-00-%02X-%02X", (device >> 8) & 0xff, device & 0xff);
}

/** Writes the log files a plant of devices would have made over the days before now, as the
    log writes them: one file per weekday and month, one element per device. Returns the count.
*/
int writePlantLog (const juce::File& folder, int devices, int perDay, int days)
{
    static const char* const messages[] = { "Went offline", "Came online", "PSU 1 Fault", "PSU 1 On",
                                            "Audio Sync Unlocked", "Audio Sync Locked" };
    std::map<juce::String, std::unique_ptr<juce::XmlElement>> files;
    std::map<juce::String, std::map<int, juce::XmlElement*>> elements;
    juce::Random random (20261216);
    const auto now = juce::Time::getCurrentTime();
    int written = 0;

    for (int day = days - 1; day >= 0; --day)
    {
        const auto dayStart = now - juce::RelativeTime::days (day);
        const auto name = EventLog::fileNameFor (dayStart);
        auto& root = files[name];

        if (root == nullptr)
            root = std::make_unique<juce::XmlElement> ("W9Log");

        for (int d = 0; d < devices; ++d)
        {
            auto*& element = elements[name][d];

            if (element == nullptr)
            {
                element = root->createNewChildElement (d % 2 == 0 ? "W9" : "BrowserDevice");
                element->setAttribute ("MacAddress", macOf (d));
            }

            for (int k = 0; k < perDay; ++k)
            {
                // Earlier today only, for today's file: the log never holds the future.
                const auto secondsBack = day == 0 ? random.nextInt (juce::jmax (1, now.getHours() * 3600 + now.getMinutes() * 60))
                                                  : random.nextInt (86400);
                const auto when = dayStart - juce::RelativeTime::seconds (secondsBack);
                const auto m = random.nextInt (6);

                auto* log = element->createNewChildElement ("Log");
                log->setAttribute ("Level", m % 2 == 0 ? 2 : 1);
                log->setAttribute ("IP", "10.20." + juce::String (d / 250) + "." + juce::String (d % 250 + 1));
                log->setAttribute ("Name", "Unit " + juce::String (d));
                log->setAttribute ("Msg", messages[m]);
                log->setAttribute ("Time", EventLog::formatTime (when));
                ++written;
            }
        }
    }

    for (const auto& [name, root] : files)
        root->writeTo (folder.getChildFile (name));

    return written;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    LoopIdleMeter::watchThisThread();

    int devices = 1000, perDay = 5, days = 30;
    double followSeconds = 10.0;

    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]);
        const auto value = juce::String (argv[i + 1]).getDoubleValue();

        if (option == "--devices")
            devices = (int) value;
        else if (option == "--per-day")
            perDay = (int) value;
        else if (option == "--days")
            days = (int) value;
        else if (option == "--follow")
            followSeconds = value;
        else
        {
            std::fprintf (stderr, "usage: zvk_bench_events [--devices N] [--per-day K] [--days D] [--follow SECONDS]\n");
            return 2;
        }
    }

    // The program's folder in a temporary place of its own, so that its log writes there.
    const juce::TemporaryFile temporary;
    temporary.getFile().createDirectory();
    setenv ("XDG_CONFIG_HOME", temporary.getFile().getFullPathName().toRawUTF8(), 1);
    const auto folder = getProgramFolder();
    folder.createDirectory();

    const auto entries = writePlantLog (folder, devices, perDay, days);
    juce::int64 bytes = 0;
    for (const auto& f : EventLogReader::findLogFiles (folder))
        bytes += f.getSize();

    std::printf ("a month's log: %d devices, %d entries a day each, %d days: %d entries in %d files, %.1f MB\n",
                 devices, perDay, days, entries, EventLogReader::findLogFiles (folder).size(), (double) bytes / 1e6);

    SilentDialogs dialogs;
    juce::StringArray selected;
    for (int d = 0; d < 10; ++d)
        selected.add (macOf (d * 37));

    EventsComponent events (dialogs, { [&] { return selected; }, [] { return std::vector<ActiveDevice>(); } });
    events.setSize (1000, 480);

    // Opening: the window asks its reader to start; the newest file comes first.
    int snapshots = 0;
    size_t lastSize = 0;
    double firstPageMs = -1, wholeMs = -1;
    const auto opened = Clock::now();
    double longestApplyMs = 0;

    std::unique_ptr<EventLogFollower> follower;
    follower = std::make_unique<EventLogFollower> (folder, [&] (std::shared_ptr<const EventLogReader::Result> s) {
        const auto start = Clock::now();
        lastSize = s->records.size();
        follower->retire (events.setSnapshot (std::move (s)));
        longestApplyMs = std::max (longestApplyMs, msSince (start));
        ++snapshots;

        if (firstPageMs < 0)
            firstPageMs = msSince (opened);

        if (lastSize == (size_t) entries)
            wholeMs = msSince (opened);
    });

    for (int i = 0; i < 3000 && lastSize < (size_t) entries; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    if (wholeMs < 0)
    {
        std::printf ("benchmark FAILED: %d of %d entries read within 30 s\n", (int) lastSize, entries);
        return 1;
    }

    std::printf ("opening: first page after %.1f ms (%d rows shown), every entry after %.1f ms in %d snapshots; applying a snapshot took at most %.2f ms\n",
                 firstPageMs, (int) events.getShownRows().size(), wholeMs, snapshots, longestApplyMs);

    // Filters, each timed as the control's change runs it on the message thread.
    struct Filter
    {
        const char* what;
        std::function<void (EventFilter&)> set;
    };

    const std::vector<Filter> filters {
        { "today", [] (EventFilter& f) { f = {}; } },
        { "last 7 days, faults only", [] (EventFilter& f) { f = {}; f.days = EventFilter::Days::lastSevenDays; f.faultsOnly = true; } },
        { "all days", [] (EventFilter& f) { f = {}; f.days = EventFilter::Days::all; } },
        { "all days, words \"unit 42 psu\"", [] (EventFilter& f) { f = {}; f.days = EventFilter::Days::all; f.text = "unit 42 psu"; } },
        { "all days, 10 devices selected", [] (EventFilter& f) { f = {}; f.days = EventFilter::Days::all; f.selectedOnly = true; } },
        { "all days, a word found nowhere", [] (EventFilter& f) { f = {}; f.days = EventFilter::Days::all; f.text = "nowhere"; } },
    };

    double worstFilter = 0;

    for (const auto& filter : filters)
    {
        std::vector<double> times;

        for (int r = 0; r < 7; ++r)
        {
            auto f = events.getFilter();
            filter.set (f);
            const auto start = Clock::now();
            events.setFilter (f);
            times.push_back (msSince (start));
        }

        worstFilter = std::max (worstFilter, median (times));
        std::printf ("filter %-34s median %6.2f ms, %6d rows\n", filter.what, median (times), (int) events.getShownRows().size());
    }

    // Following: the program's own log adds an entry to today's file every 250 ms while the
    // list shows every day; the reader rereads the file and hands on a new snapshot each time.
    // The real message loop runs meanwhile (only its own waits count as idle), so this comes
    // last: the loop runs once per process.
    {
        auto f = events.getFilter();
        f = {};
        f.days = EventFilter::Days::all;
        events.setFilter (f);

        EventLog log (dialogs);
        const auto before = snapshots;
        longestApplyMs = 0;

        struct Writer : public juce::Timer
        {
            std::function<void()> tick;
            void timerCallback() override { tick(); }
        } writer;

        int added = 0;
        const auto start = Clock::now();
        std::chrono::nanoseconds busy {};

        writer.tick = [&] {
            // Counted from the first tick on: entering the loop the first time is JUCE's own.
            if (added == 0)
                LoopIdleMeter::resetLongestBusy();

            if (msSince (start) < followSeconds * 1000.0)
            {
                log.logEvent ({ "W9", macOf (7), "10.20.0.8", "Unit 7", "PSU 2 Fault", EventLog::fault });
                ++added;
                return;
            }

            // The last snapshots have had a second and a half to come in.
            if (msSince (start) > followSeconds * 1000.0 + 1500.0)
            {
                busy = LoopIdleMeter::longestBusySinceReset();
                writer.stopTimer();
                juce::MessageManager::getInstance()->stopDispatchLoop();
            }
        };

        writer.startTimer (250);
        juce::MessageManager::getInstance()->runDispatchLoop();
        log.waitUntilWritten();

        if (snapshots == before)
        {
            std::printf ("benchmark FAILED: no new entry reached the list while following\n");
            return 1;
        }

        std::printf ("following: %d new entries over %.0f s, %d snapshots; applying one took at most %.2f ms; "
                     "the message thread's longest busy stretch %.2f ms\n",
                     added, followSeconds, snapshots - before, longestApplyMs,
                     std::chrono::duration<double, std::milli> (busy).count());
    }

    follower.reset();
    temporary.getFile().deleteRecursively();
    std::printf ("targets: first page within 100 ms, each filter within 16 ms, no stall over 16 ms by a new entry\n");
    return dialogs.boxes == 0 ? 0 : 1;
}
