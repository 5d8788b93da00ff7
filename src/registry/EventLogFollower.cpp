#include "registry/EventLogFollower.h"

#include <cstdio>

EventLogFollower::EventLogFollower (const juce::File& f, Callback callback, int checkIntervalMs)
    : juce::Thread ("Event log reader"), folder (f), onSnapshot (std::move (callback)), intervalMs (checkIntervalMs)
{
    startThread();
}

EventLogFollower::~EventLogFollower()
{
    *alive = false;
    stopThread (5000);
}

void EventLogFollower::checkNow()
{
    notify();
}

void EventLogFollower::retire (std::shared_ptr<const Snapshot> old)
{
    if (old == nullptr)
        return;

    {
        const std::lock_guard<std::mutex> guard (retiredLock);
        retired.push_back (std::move (old));
    }

    notify();
}

void EventLogFollower::run()
{
    bool first = true;

    while (! threadShouldExit())
    {
        {
            std::vector<std::shared_ptr<const Snapshot>> goingNow;
            {
                const std::lock_guard<std::mutex> guard (retiredLock);
                goingNow.swap (retired);
            }
        }

        if (refresh (first))
            handOn();

        first = false;
        wait (intervalMs);
    }
}

bool EventLogFollower::refresh (bool handOnFirstFile)
{
    auto found = EventLogReader::findLogFiles (folder);

    // Newest first, so that a first look shows today's entries soonest.
    struct NewestFirst
    {
        static int compareElements (const juce::File& a, const juce::File& b)
        {
            const auto ta = a.getLastModificationTime(), tb = b.getLastModificationTime();
            return ta > tb ? -1 : (tb > ta ? 1 : 0);
        }
    } newestFirst;

    found.sort (newestFirst);

    bool changed = false;
    std::set<juce::String> present;

    for (const auto& file : found)
    {
        if (threadShouldExit())
            return false;

        const auto path = file.getFullPathName();
        present.insert (path);

        auto& state = files[path];
        const auto size = file.getSize();
        const auto modified = file.getLastModificationTime();

        if (state.size == size && state.modified == modified)
            continue;

        state.size = size;
        state.modified = modified;
        state.read = {};
        EventLogReader::readFile (file, state.read);
        changed = true;

        if (state.read.unreadableFiles.isEmpty())
        {
            saidUnreadable.erase (path);
        }
        else if (saidUnreadable.insert (path).second)
        {
            std::fprintf (stderr, "Event log %s could not be read; its entries are left out of the list.\n",
                          path.toRawUTF8());
        }

        if (handOnFirstFile)
        {
            handOn();
            handOnFirstFile = false;
        }
    }

    for (auto it = files.begin(); it != files.end();)
    {
        if (present.count (it->first) == 0)
        {
            saidUnreadable.erase (it->first);
            it = files.erase (it);
            changed = true;
        }
        else
        {
            ++it;
        }
    }

    return changed;
}

void EventLogFollower::handOn()
{
    auto snapshot = std::make_shared<Snapshot>();
    size_t total = 0;

    for (const auto& entry : files)
        total += entry.second.read.records.size();

    snapshot->records.reserve (total);

    for (const auto& entry : files)
    {
        const auto& read = entry.second.read;
        snapshot->records.insert (snapshot->records.end(), read.records.begin(), read.records.end());
        snapshot->unreadableFiles.addArray (read.unreadableFiles);
        snapshot->entriesWithoutTime += read.entriesWithoutTime;
    }

    EventLogReader::sortNewestFirst (snapshot->records);
    EventLogReader::indexForSearch (*snapshot);

    juce::MessageManager::callAsync ([flag = alive, callback = onSnapshot, shared = std::shared_ptr<const Snapshot> (std::move (snapshot))] {
        if (*flag)
            callback (shared);
    });
}
