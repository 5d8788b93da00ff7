#pragma once

#include "comms/W9DeviceListener.h"
#include "registry/PendingAlarms.h"

#include <functional>

class DeviceMap;
class DeviceWorkers;
class W9Device;

/** Records the alarms of the registry's W9s in the event log ("PSU 1 Fault", "Video Reference
    Locked"...), and says whose alarms changed.

    An alarm met on the message thread is logged at once; one met by a poll on another thread
    (the registry's, or an editor page's) is taken whole as it is met and logged by the message
    thread soon after, and at the latest when logPending is called at the end.
*/
class AlarmRecorder : private W9DeviceListener
{
public:
    using ChangeCallback = std::function<void (const W9Device&)>;

    AlarmRecorder (EventLog& eventLog, DeviceWorkers& workers, DeviceMap& devices, ChangeCallback alarmsChanged);

    /** Starts recording a W9's alarms. */
    void watch (W9Device& device);

    /** Logs the alarms waiting; with tellChanges, says whose alarms changed. */
    void logPending (bool tellChanges = true);

private:
    void logAlarm (W9Device& device, const juce::String& message, int level);

    void psuStateChanged (W9Device* device, int supplyIndex, bool on) override;
    void videoReferenceChanged (W9Device* device, bool locked) override;
    void audioSyncChanged (W9Device* device, bool locked) override;

    EventLog& eventLog;
    DeviceWorkers& workers;
    DeviceMap& devices;
    ChangeCallback alarmsChanged;
    PendingAlarms pending;

    JUCE_DECLARE_NON_COPYABLE (AlarmRecorder)
};
