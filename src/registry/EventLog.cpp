#include "registry/EventLog.h"

#include "comms/ZVKDevice.h"
#include "registry/AppDataFolder.h"
#include "registry/TreeFiles.h"
#include "registry/UserDialogs.h"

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
    if (file.existsAsFile())
        return;

    // A folder in the file's place counts as a failure too: nothing could be logged there.
    if (file.isDirectory() || ! file.create() || ! file.existsAsFile())
        dialogs.showWarning ("W9 Failed to create Log File", {}, "OK");
}

//==============================================================================
void EventLog::logEvent (ZVKDevice& device, const juce::String& message, int level)
{
    append ({ device.getTypeName(), device.getMacAddress(), device.getIPAddress(),
              device.getDisplayName(), message, level });
}

std::unique_ptr<juce::XmlElement> EventLog::readDocument()
{
    if (file.existsAsFile() && file.getSize() > 0)
    {
        if (auto root = juce::parseXML (file))
            return root;

        // Earlier entries must not go: the unreadable file is kept under another name and
        // the log starts afresh beside it.
        unreadableFileKept = TreeFiles::moveAside (file);

        if (unreadableFileKept == juce::File())
        {
            std::fprintf (stderr, "Event log %s cannot be read or moved aside; entry dropped.\n",
                          file.getFullPathName().toRawUTF8());
            return {};
        }

        std::fprintf (stderr, "Event log %s could not be read; kept as %s.\n",
                      file.getFullPathName().toRawUTF8(),
                      unreadableFileKept.getFullPathName().toRawUTF8());
    }

    return std::make_unique<juce::XmlElement> ("W9Log");
}

bool EventLog::append (const Entry& entry)
{
    if (file.isDirectory())
        return false;

    const auto time = formatTime (juce::Time::getCurrentTime());
    const auto tag = entry.typeName.removeCharacters (" ");

    if (! juce::XmlElement::isValidXmlName (tag))
        return false;

    if (batchDepth > 0)
    {
        batched.push_back ({ entry, tag, time });
        return true;
    }

    return write ({ { entry, tag, time } });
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

    log.write (entries);
}
