#pragma once

#include "base/JuceCore.h"

#include <cstdint>
#include <vector>

struct ifaddrs;

/** The IPv4 network segments this computer is on: one entry per up, broadcast-capable
    interface address other than loopback, with the broadcast address of its subnet. The
    discovery request goes once to each, so every segment hears exactly one.
*/
struct BroadcastTargets
{
    struct Target
    {
        juce::String interfaceName;
        unsigned int interfaceIndex = 0;
        uint32_t localAddress = 0;   // network byte order
        uint32_t broadcastAddress = 0;   // network byte order

        juce::String describe() const;
    };

    /** The segments of the interfaces as they are now. */
    static std::vector<Target> find();

    /** The segments in a list from getifaddrs (interface indexes left 0). */
    static std::vector<Target> fromInterfaceList (const ifaddrs* list);
};
