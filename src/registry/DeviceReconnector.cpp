#include "registry/DeviceReconnector.h"

#include "registry/DeviceIds.h"
#include "registry/UdpDiscovery.h"

#include <arpa/inet.h>

using namespace DeviceIds;

DeviceReconnector::DeviceReconnector (juce::ValueTree tree, Attempt a)
    : registryTree (tree), attempt (std::move (a))
{
}

int DeviceReconnector::varied (int delayMs)
{
    const auto spread = (double) delayMs * jitter;
    return juce::roundToInt ((double) delayMs - spread + 2.0 * spread * random.nextDouble());
}

int DeviceReconnector::getDelay (const juce::String& mac) const
{
    const auto it = schedules.find (mac);
    return it != schedules.end() ? it->second.delayMs : 0;
}

bool DeviceReconnector::isWorthTrying (const juce::String& ip)
{
    in_addr address {};

    // Nodes of devices met in their update mode hold no address.
    if (::inet_pton (AF_INET, ip.toRawUTF8(), &address) != 1 || address.s_addr == 0)
        return false;

    // Programs that keep discovery on loopback must not reach out anywhere else either.
    return ! UdpDiscovery::isConfinedToLoopback() || (ntohl (address.s_addr) >> 24) == 127;
}

void DeviceReconnector::tick (juce::uint32 now)
{
    for (auto& entry : schedules)
        entry.second.seen = false;

    for (const auto& node : registryTree)
    {
        // With a plant online and nobody waiting, most nodes need no more than this look.
        if (schedules.empty() && (bool) node[Online_RO])
            continue;

        const auto mac = node[MacAddress].toString();

        if (mac.isEmpty())
            continue;

        const auto ip = node[IPAddress].toString();

        if ((bool) node[Online_RO] || ! isWorthTrying (ip))
        {
            if (auto it = schedules.find (mac); it != schedules.end() && ! it->second.inFlight)
                schedules.erase (it);

            continue;
        }

        auto [it, added] = schedules.try_emplace (mac);
        auto& schedule = it->second;
        schedule.seen = true;

        if (added)
        {
            schedule.delayMs = firstDelayMs;
            schedule.due = now + (juce::uint32) varied (firstDelayMs);
            continue;
        }

        // Wrap-safe: due lies less than half the counter's range ahead.
        if (schedule.inFlight || (juce::int32) (now - schedule.due) < 0)
            continue;

        schedule.inFlight = true;
        attempt (ip, mac);
    }

    // Devices that were cleared away are no longer tried; one being tried is forgotten when
    // its attempt ends.
    for (auto it = schedules.begin(); it != schedules.end();)
    {
        if (! it->second.seen && ! it->second.inFlight)
            it = schedules.erase (it);
        else
            ++it;
    }
}

void DeviceReconnector::attemptFinished (const juce::String& mac, juce::uint32 now)
{
    const auto it = schedules.find (mac);

    if (it == schedules.end())
        return;

    auto& schedule = it->second;
    schedule.inFlight = false;
    schedule.delayMs = nextDelay (schedule.delayMs);
    schedule.due = now + (juce::uint32) varied (schedule.delayMs);
}
