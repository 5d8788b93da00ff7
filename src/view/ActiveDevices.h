#pragma once

#include "registry/EventLogReader.h"

#include <vector>

class DeviceTree;

/** The devices that want attention now: offline, or online with an alarm. */
struct ActiveDevice
{
    juce::String macAddress, name, ipAddress;
    juce::String state;   // "Offline", or the alarms joined by ", "
    bool offline = false;
    juce::Time since;   // when the log says it began; unset when the log does not tell
};

namespace ActiveDevices
{
/** Every known device that is offline or in alarm, from the registry, without "since". */
std::vector<ActiveDevice> collect (DeviceTree& registry);

/** Fills in "since" from the log (newest first): an offline device from its last "Went
    offline", a device in alarm from the last entry that raised one of its alarms; then sorts
    the most recent first (those the log does not tell about last).
*/
void dateFromLog (std::vector<ActiveDevice>& devices, const std::vector<EventLogReader::Record>& newestFirst);
}
