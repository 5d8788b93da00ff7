#include "registry/PendingAlarms.h"

void PendingAlarms::add (EventLog::Entry entry)
{
    const std::lock_guard<std::mutex> guard (lock);
    waiting.push_back (std::move (entry));
}

std::vector<EventLog::Entry> PendingAlarms::takeAll()
{
    std::vector<EventLog::Entry> taken;

    {
        const std::lock_guard<std::mutex> guard (lock);
        taken.swap (waiting);
    }

    return taken;
}
