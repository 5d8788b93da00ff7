#include "service/JournalSink.h"

#include <sys/uio.h>
#include <syslog.h>
#include <systemd/sd-journal.h>

int JournalSink::priorityFor (int level) noexcept
{
    return level == EventLog::fault ? LOG_ERR : LOG_INFO;
}

std::vector<std::string> JournalSink::fieldsFor (const EventLog::Entry& entry)
{
    // One line per field: a line feed in a device's name must not start a field of its own.
    const auto clean = [] (const juce::String& s) { return s.replaceCharacters ("\r\n", "  ").toStdString(); };

    juce::String who = entry.name.isNotEmpty() ? entry.name : entry.typeName;

    if (entry.macAddress.isNotEmpty())
        who << " (" << entry.macAddress << ")";

    if (entry.ipAddress.isNotEmpty())
        who << " at " << entry.ipAddress;

    std::vector<std::string> fields {
        "MESSAGE=" + clean (who + ": " + entry.message),
        "PRIORITY=" + std::to_string (priorityFor (entry.level)),
        "SYSLOG_IDENTIFIER=zvk-agent",
        "ZVK_EVENT=" + clean (entry.message),
        "ZVK_TYPE=" + clean (entry.typeName),
    };

    if (entry.macAddress.isNotEmpty())
        fields.push_back ("ZVK_MAC=" + clean (entry.macAddress));

    if (entry.ipAddress.isNotEmpty())
        fields.push_back ("ZVK_IP=" + clean (entry.ipAddress));

    if (entry.name.isNotEmpty())
        fields.push_back ("ZVK_NAME=" + clean (entry.name));

    return fields;
}

void JournalSink::entryLogged (const EventLog::Entry& entry)
{
    auto named = entry;

    if (nameOf != nullptr && entry.macAddress.isNotEmpty() && juce::MessageManager::existsAndIsCurrentThread())
        if (const auto known = nameOf (entry.macAddress); known.isNotEmpty())
            named.name = known;

    const auto fields = fieldsFor (named);
    std::vector<iovec> parts;

    for (const auto& f : fields)
        parts.push_back ({ const_cast<char*> (f.data()), f.size() });

    sd_journal_sendv (parts.data(), (int) parts.size());
}
