#include "view/ActiveDevices.h"

#include "comms/W9Device.h"
#include "registry/DeviceIds.h"
#include "registry/DeviceTree.h"

#include <algorithm>
#include <map>

using namespace DeviceIds;

namespace ActiveDevices
{
std::vector<ActiveDevice> collect (DeviceTree& registry)
{
    std::vector<ActiveDevice> active;

    for (const auto& node : registry.getRegistryTree())
    {
        ActiveDevice device;
        device.macAddress = node[MacAddress].toString();
        device.name = node[DeviceName].toString();
        device.ipAddress = node[IPAddress].toString();
        device.offline = ! (bool) node[Online_RO];

        if (device.offline)
        {
            device.state = "Offline";
        }
        else if (auto* w9 = dynamic_cast<W9Device*> (registry.getDevice (device.macAddress)))
        {
            device.state = w9->getActiveAlarms().joinIntoString (", ");
        }

        if (device.state.isNotEmpty())
            active.push_back (std::move (device));
    }

    return active;
}

void dateFromLog (std::vector<ActiveDevice>& devices, const std::vector<EventLogReader::Record>& newestFirst)
{
    std::map<juce::String, ActiveDevice*> byMac;

    for (auto& d : devices)
        byMac[d.macAddress] = &d;

    for (const auto& record : newestFirst)
    {
        if (byMac.empty())
            break;

        const auto found = byMac.find (record.macAddress);

        if (found == byMac.end())
            continue;

        auto& device = *found->second;
        const bool begins = device.offline ? record.message == "Went offline"
                                           : record.level == 2 && record.message.isNotEmpty() && device.state.contains (record.message);

        if (begins)
        {
            device.since = record.time;
            byMac.erase (found);
        }
    }

    std::stable_sort (devices.begin(), devices.end(), [] (const ActiveDevice& a, const ActiveDevice& b) { return a.since > b.since; });
}
}
