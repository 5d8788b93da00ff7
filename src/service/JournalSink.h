#pragma once

#include "registry/EventLog.h"

#include <functional>
#include <string>
#include <vector>

/** Sends every event-log entry to the systemd journal as well, with fields of its own:
    MESSAGE reads like the log's entry ("Rack Top (02-5A-56-4B-00-22) at 10.77.0.22: Went
    offline"), PRIORITY comes from the entry's level (a fault is an error, anything else
    information), and ZVK_MAC, ZVK_IP, ZVK_NAME, ZVK_TYPE and ZVK_EVENT carry the device's
    MAC text, address, name, type and the bare event text.
*/
class JournalSink : public EventLog::Listener
{
public:
    /** Where the journal runs no daemon the entries are lost quietly: the XML log keeps them. */
    void entryLogged (const EventLog::Entry& entry) override;

    /** The name the registry keeps for a MAC text, asked on the message thread only. A device
        that has gone silent is named by its address in the event log; the journal names it
        as the plant knows it.
    */
    void setNameLookup (std::function<juce::String (const juce::String& macAddress)> lookup) { nameOf = std::move (lookup); }

    /** The fields sent for an entry, as "NAME=value" texts. */
    static std::vector<std::string> fieldsFor (const EventLog::Entry& entry);

    /** The journal's priority (syslog level) for an entry's level. */
    static int priorityFor (int level) noexcept;

private:
    std::function<juce::String (const juce::String&)> nameOf;
};
