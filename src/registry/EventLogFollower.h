#pragma once

#include "registry/EventLogReader.h"

#include <map>
#include <mutex>
#include <set>
#include <memory>

/** Keeps what the event log's files hold, for a window that lists it: a thread of its own
    reads the folder's log files, reads again only a file that changed (the log rewrites its
    file whole with every entry), and hands each new snapshot to the message thread.

    The newest file is read and handed on first, so that the day's entries show before a
    month of older files has been read. A file that cannot be read is left out and said once
    on standard error (again only once it has been readable in between).
*/
class EventLogFollower : private juce::Thread
{
public:
    using Snapshot = EventLogReader::Result;
    using Callback = std::function<void (std::shared_ptr<const Snapshot>)>;

    /** Starts reading at once; onSnapshot is called on the message thread. */
    EventLogFollower (const juce::File& folder, Callback onSnapshot, int checkIntervalMs = 1000);

    /** Stops the thread; no callback comes after this. Call on the message thread. */
    ~EventLogFollower() override;

    /** Looks at the files now instead of at the next interval (a new entry was logged). */
    void checkNow();

    /** Lets a snapshot go on the reading thread: the last reference to a month of entries
        would take the message thread tens of milliseconds to free.
    */
    void retire (std::shared_ptr<const Snapshot> old);

private:
    struct FileState
    {
        juce::int64 size = -1;
        juce::Time modified;
        EventLogReader::Result read;
    };

    void run() override;

    /** Reads what changed; false when nothing did. The first look hands on the newest file
        alone before it reads the others.
    */
    bool refresh (bool handOnFirstFile);
    void handOn();

    const juce::File folder;
    const Callback onSnapshot;
    const int intervalMs;

    // On the reading thread only.
    std::map<juce::String, FileState> files;
    std::set<juce::String> saidUnreadable;

    std::mutex retiredLock;
    std::vector<std::shared_ptr<const Snapshot>> retired;

    // Read and written on the message thread only: a callback posted before destruction
    // finds it false and does nothing.
    std::shared_ptr<bool> alive { std::make_shared<bool> (true) };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EventLogFollower)
};
