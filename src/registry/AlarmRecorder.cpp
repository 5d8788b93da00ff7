#include "registry/AlarmRecorder.h"

#include "comms/W9Device.h"
#include "registry/DeviceMap.h"
#include "registry/DeviceWorkers.h"

#include <set>

AlarmRecorder::AlarmRecorder (EventLog& e, DeviceWorkers& w, DeviceMap& d, ChangeCallback changed)
    : eventLog (e), workers (w), devices (d), alarmsChanged (std::move (changed))
{
}

void AlarmRecorder::watch (W9Device& device)
{
    device.addListener (static_cast<W9DeviceListener*> (this));
}

void AlarmRecorder::logAlarm (W9Device& device, const juce::String& message, int level)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        eventLog.logEvent (device, message, level);
        alarmsChanged (device);
        return;
    }

    // A poll off the message thread, by the registry or by an editor page: the entry is taken
    // now, while the object is sure to be whole, and written by the message thread.
    const auto information = device.getInformation();
    pending.add ({ device.getTypeName(), information.macAddress, information.ipAddress, device.getDisplayName(), message, level });
    workers.post ([this] { logPending(); });
}

void AlarmRecorder::logPending (bool tellChanges)
{
    const auto alarms = pending.takeAll();

    if (alarms.empty())
        return;

    std::set<juce::String> macs;

    for (const auto& alarm : alarms)
    {
        eventLog.logEvent (alarm);
        macs.insert (alarm.macAddress);
    }

    if (tellChanges)
        for (const auto& mac : macs)
            if (auto* w9 = dynamic_cast<const W9Device*> (devices.get (mac)))
                alarmsChanged (*w9);
}

//==============================================================================
void AlarmRecorder::psuStateChanged (W9Device* device, int supplyIndex, bool on)
{
    logAlarm (*device, juce::String::formatted ("PSU %d ", supplyIndex + 1) + (on ? "On" : "Fault"),
              on ? EventLog::ordinary : EventLog::fault);
}

void AlarmRecorder::videoReferenceChanged (W9Device* device, bool locked)
{
    logAlarm (*device, juce::String ("Video Reference ") + (locked ? "Locked" : "Unlocked"),
              locked ? EventLog::ordinary : EventLog::fault);
}

void AlarmRecorder::audioSyncChanged (W9Device* device, bool locked)
{
    logAlarm (*device, juce::String ("Audio Sync ") + (locked ? "Locked" : "Unlocked"),
              locked ? EventLog::ordinary : EventLog::fault);
}
