#include "registry/BroadcastTargets.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace
{
uint32_t ipv4Of (const sockaddr* address)
{
    return reinterpret_cast<const sockaddr_in*> (address)->sin_addr.s_addr;
}

juce::String ipText (uint32_t networkOrder)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr address {};
    address.s_addr = networkOrder;
    ::inet_ntop (AF_INET, &address, text, sizeof (text));
    return text;
}
}

juce::String BroadcastTargets::Target::describe() const
{
    return interfaceName + " " + ipText (localAddress) + " -> " + ipText (broadcastAddress);
}

std::vector<BroadcastTargets::Target> BroadcastTargets::fromInterfaceList (const ifaddrs* list)
{
    std::vector<Target> targets;

    for (auto* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || entry->ifa_name == nullptr)
            continue;

        const auto flags = entry->ifa_flags;

        if ((flags & IFF_UP) == 0 || (flags & IFF_LOOPBACK) != 0 || (flags & IFF_BROADCAST) == 0)
            continue;

        const auto local = ipv4Of (entry->ifa_addr);
        const auto mask = entry->ifa_netmask != nullptr ? ipv4Of (entry->ifa_netmask) : 0;

        // An address added without its broadcast address reports itself in its place; the
        // subnet's broadcast address then follows from the mask.
        auto broadcast = entry->ifa_broadaddr != nullptr ? ipv4Of (entry->ifa_broadaddr) : 0;

        if (broadcast == 0 || broadcast == local)
            broadcast = local | ~mask;

        // A one-address subnet has no one else to hear.
        if (broadcast == local)
            continue;

        const juce::String name (entry->ifa_name);
        bool known = false;

        for (const auto& t : targets)
            known = known || (t.interfaceName == name && t.broadcastAddress == broadcast);

        if (! known)
            targets.push_back ({ name, 0, local, broadcast });
    }

    return targets;
}

std::vector<BroadcastTargets::Target> BroadcastTargets::find()
{
    ifaddrs* list = nullptr;

    if (::getifaddrs (&list) != 0)
        return {};

    auto targets = fromInterfaceList (list);
    ::freeifaddrs (list);

    for (auto& t : targets)
        t.interfaceIndex = ::if_nametoindex (t.interfaceName.toRawUTF8());

    return targets;
}
