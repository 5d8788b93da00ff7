#pragma once

#include "registry/EventLog.h"

#include <mutex>
#include <vector>

/** W9 alarms met off the message thread (a registry poll on a worker, or an editor page's
    poll), waiting for the message thread to log them.

    Each alarm is kept as the whole entry it makes, taken when it was met and so keyed by the
    device's MAC text: by the time it is written, the registry may have replaced the device
    object that met it, and another object may live at its address.
*/
class PendingAlarms
{
public:
    /** Any thread. */
    void add (EventLog::Entry entry);

    /** Every alarm waiting, in the order met; on the message thread. */
    std::vector<EventLog::Entry> takeAll();

private:
    std::mutex lock;
    std::vector<EventLog::Entry> waiting;
};
