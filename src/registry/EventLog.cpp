#include "registry/EventLog.h"

#include "comms/ZVKDevice.h"
#include "registry/AppDataFolder.h"
#include "registry/TreeFiles.h"
#include "registry/UserDialogs.h"

#include <algorithm>
#include <cstdio>

namespace
{
juce::XmlElement::TextFormat logFormat()
{
    juce::XmlElement::TextFormat format;
    format.newLineChars = "\n";
    return format;
}

juce::XmlElement* findDeviceElement (juce::XmlElement& root, const juce::String& tag, const juce::String& mac)
{
    for (auto* e : root.getChildIterator())
        if (e->getTagName().equalsIgnoreCase (tag) && e->getStringAttribute ("MacAddress") == mac)
            return e;

    return nullptr;
}
}

//==============================================================================
juce::String EventLog::fileNameFor (juce::Time day)
{
    return "RemoteLog_" + juce::String (day.getDayOfWeek()) + "_" + juce::String (day.getMonth()) + "_" + juce::String (day.getYear()) + ".xml";
}

juce::String EventLog::formatTime (juce::Time time)
{
    static const char* const months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

    return juce::String (time.getDayOfMonth()) + " " + months[time.getMonth()] + " " + juce::String (time.getYear()) + " " + juce::String (time.getHoursInAmPmFormat()) + ":" + juce::String (time.getMinutes()).paddedLeft ('0', 2) + ":" + juce::String (time.getSeconds()).paddedLeft ('0', 2) + (time.isAfternoon() ? "pm" : "am");
}

//==============================================================================
EventLog::EventLog (UserDialogs& dialogs) : EventLog (dialogs, juce::Time::getCurrentTime()) {}

EventLog::EventLog (UserDialogs& dialogs, juce::Time day)
    : file (getProgramFolder().getChildFile (fileNameFor (day)))
{
    // A folder in the file's place counts as a failure too: nothing could be logged there.
    if (! file.existsAsFile() && (file.isDirectory() || ! file.create() || ! file.existsAsFile()))
        dialogs.showWarning ("W9 Failed to create Log File", {}, "OK");

    writer = std::thread ([this] { run(); });
}

EventLog::~EventLog()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        quitting = true;
    }

    changed.notify_all();
    writer.join();
}

juce::File EventLog::getUnreadableFileKept() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return unreadableFileKept;
}

//==============================================================================
void EventLog::addListener (Listener* listener)
{
    const std::lock_guard<std::mutex> guard (listenersLock);
    listeners.push_back (listener);
}

void EventLog::removeListener (Listener* listener)
{
    const std::lock_guard<std::mutex> guard (listenersLock);
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

//==============================================================================
void EventLog::logEvent (ZVKDevice& device, const juce::String& message, int level)
{
    add ({ device.getTypeName(), device.getMacAddress(), device.getIPAddress(),
           device.getDisplayName(), message, level },
         false);
}

void EventLog::logEvent (const Entry& entry)
{
    add (entry, false);
}

bool EventLog::append (const Entry& entry)
{
    return add (entry, true);
}

bool EventLog::add (const Entry& entry, bool waitForTheFile)
{
    if (file.isDirectory())
        return false;

    const auto tag = entry.typeName.removeCharacters (" ");

    if (! juce::XmlElement::isValidXmlName (tag))
        return false;

    TimedEntry timed { entry, tag, formatTime (juce::Time::getCurrentTime()) };

    {
        const std::lock_guard<std::mutex> guard (listenersLock);

        for (auto* l : listeners)
            l->entryLogged (entry);
    }

    if (batchDepth > 0)
    {
        batched.push_back (std::move (timed));
        return true;
    }

    const auto sequence = queue ({ std::move (timed) });
    return ! waitForTheFile || waitFor (sequence);
}

std::unique_ptr<juce::XmlElement> EventLog::readDocument()
{
    if (file.existsAsFile() && file.getSize() > 0)
    {
        if (auto root = juce::parseXML (file))
            return root;

        // Earlier entries must not go: the unreadable file is kept under another name and
        // the log starts afresh beside it.
        const auto kept = TreeFiles::moveAside (file);

        if (kept == juce::File())
        {
            std::fprintf (stderr, "Event log %s cannot be read or moved aside; entry dropped.\n",
                          file.getFullPathName().toRawUTF8());
            return {};
        }

        {
            const std::lock_guard<std::mutex> guard (lock);
            unreadableFileKept = kept;
        }

        std::fprintf (stderr, "Event log %s could not be read; kept as %s.\n",
                      file.getFullPathName().toRawUTF8(), kept.getFullPathName().toRawUTF8());
    }

    return std::make_unique<juce::XmlElement> ("W9Log");
}

bool EventLog::waitUntilWritten()
{
    juce::uint64 last = 0;

    {
        const std::lock_guard<std::mutex> guard (lock);
        last = queued;
    }

    return waitFor (last);
}

juce::uint64 EventLog::queue (std::vector<TimedEntry> entries)
{
    juce::uint64 sequence = 0;

    {
        const std::lock_guard<std::mutex> guard (lock);
        waiting.insert (waiting.end(), std::make_move_iterator (entries.begin()), std::make_move_iterator (entries.end()));
        sequence = ++queued;
    }

    changed.notify_all();
    return sequence;
}

bool EventLog::waitFor (juce::uint64 sequence)
{
    std::unique_lock<std::mutex> guard (lock);
    changed.wait (guard, [&] { return written >= sequence; });
    return lastWriteOk;
}

void EventLog::run()
{
    std::unique_lock<std::mutex> guard (lock);

    for (;;)
    {
        changed.wait (guard, [&] { return quitting || written < queued; });

        if (written == queued)
            return;

        // Everything waiting goes into one rewrite of the file, in the order it was made.
        auto entries = std::move (waiting);
        waiting.clear();
        const auto sequence = queued;

        guard.unlock();
        const bool ok = entries.empty() || write (entries);
        guard.lock();

        written = sequence;
        lastWriteOk = ok;
        changed.notify_all();
    }
}

bool EventLog::write (const std::vector<TimedEntry>& entries)
{
    auto root = readDocument();

    if (root == nullptr)
        return false;

    for (const auto& e : entries)
    {
        auto* deviceElement = findDeviceElement (*root, e.tag, e.entry.macAddress);

        if (deviceElement == nullptr)
        {
            deviceElement = root->createNewChildElement (e.tag);
            deviceElement->setAttribute ("MacAddress", e.entry.macAddress);
        }

        auto* log = deviceElement->createNewChildElement ("Log");
        log->setAttribute ("Level", e.entry.level);
        log->setAttribute ("IP", e.entry.ipAddress);
        log->setAttribute ("Name", e.entry.name);
        log->setAttribute ("Msg", e.entry.message);
        log->setAttribute ("Time", e.time);
    }

    return TreeFiles::replaceFileContent (file, root->toString (logFormat()));
}

//==============================================================================
EventLog::ScopedBatch::ScopedBatch (EventLog& l) : log (l)
{
    ++log.batchDepth;
}

EventLog::ScopedBatch::~ScopedBatch()
{
    if (--log.batchDepth > 0 || log.batched.empty())
        return;

    auto entries = std::move (log.batched);
    log.batched.clear();

    if (log.file.isDirectory())
        return;

    log.queue (std::move (entries));
}
