#pragma once

#include "base/JuceCore.h"

#include <condition_variable>
#include <mutex>
#include <thread>

class UserDialogs;
class ZVKDevice;

/** The day's XML event log: "RemoteLog_<day of week>_<month>_<year>.xml" in the program's
    folder, a "W9Log" document with one element per device and one "Log" element per entry.

    The file is chosen once, when the log is opened; a run that goes past midnight keeps
    writing to the file of its start day. Every entry (or batch of entries) re-reads and
    rewrites the whole file, through a temporary file, so a crash mid-write cannot lose the
    earlier entries.

    The file is read and written on a thread of the log's own, in the order the entries were
    made, so that the window's thread never waits for a plant's log to be rewritten and
    synced; each entry keeps the time it was made at.
*/
class EventLog
{
public:
    enum Level
    {
        ordinary = 1,
        fault = 2
    };

    /** Opens today's file, creating it when needed; when that fails the warning box
        "W9 Failed to create Log File" is shown and the program goes on without a log.
    */
    explicit EventLog (UserDialogs& dialogs);

    /** Opens the file of the given day. */
    EventLog (UserDialogs& dialogs, juce::Time day);

    /** Writes whatever is still waiting, then ends the writing thread. */
    ~EventLog();

    /** Appends one entry for a device, under its type name and MAC text; the file is
        written soon, on the log's thread.
    */
    void logEvent (ZVKDevice& device, const juce::String& message, int level);

    /** One entry, with what logEvent collects from the device. */
    struct Entry
    {
        juce::String typeName;   // the device element's tag, once blanks are removed
        juce::String macAddress;
        juce::String ipAddress;
        juce::String name;
        juce::String message;
        int level = ordinary;
    };

    /** Appends one entry; the file is written soon, on the log's thread. */
    void logEvent (const Entry& entry);

    /** Told of every entry as it is made, on the thread that made it (a service's journal, desktop notifications). */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void entryLogged (const Entry& entry) = 0;
    };

    /** Listeners are not owned; add and remove them on the message thread. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Appends one entry and waits until it is in the file; returns false when it could not
        be written.
    */
    bool append (const Entry& entry);

    /** Waits until every entry made so far is in the file; false when the last write failed. */
    bool waitUntilWritten();

    /** While one lives, entries keep their time but are written together when the last one
        ends: a burst of arrivals rewrites the file once instead of once per device.
    */
    class ScopedBatch
    {
    public:
        explicit ScopedBatch (EventLog& log);
        ~ScopedBatch();

    private:
        EventLog& log;
        JUCE_DECLARE_NON_COPYABLE (ScopedBatch)
    };

    juce::File getFile() const { return file; }

    /** The last unreadable log file that was renamed to keep its entries, if any. */
    juce::File getUnreadableFileKept() const;

    /** "RemoteLog_1_11_2026.xml" for Monday 14 December 2026. */
    static juce::String fileNameFor (juce::Time day);

    /** The time as the log writes it: "14 Dec 2026 4:04:13pm". */
    static juce::String formatTime (juce::Time time);

private:
    struct TimedEntry
    {
        Entry entry;
        juce::String tag, time;
    };

    bool add (const Entry& entry, bool waitForTheFile);

    /** Hands entries to the writing thread; returns the sequence number to wait for. */
    juce::uint64 queue (std::vector<TimedEntry> entries);
    bool waitFor (juce::uint64 sequence);
    void run();

    // On the writing thread.
    std::unique_ptr<juce::XmlElement> readDocument();
    bool write (const std::vector<TimedEntry>& entries);

    int batchDepth = 0;
    std::vector<TimedEntry> batched;

    std::mutex listenersLock;
    std::vector<Listener*> listeners;

    const juce::File file;

    mutable std::mutex lock;
    std::condition_variable changed;
    std::vector<TimedEntry> waiting;
    juce::uint64 queued = 0, written = 0;
    bool lastWriteOk = true;
    bool quitting = false;
    juce::File unreadableFileKept;
    std::thread writer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EventLog)
};
