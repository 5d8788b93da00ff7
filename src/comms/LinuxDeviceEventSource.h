#pragma once

#include "comms/DeviceEventSource.h"
#include "base/JuceCore.h"

#include <map>

struct udev;
struct udev_monitor;

/** The system's device reports on Linux, watched on JUCE's own message loop (no thread of
    its own, no polling):
    - udev: network interfaces and USB devices added, removed or changed;
    - the kernel's routing socket: an IPv4 address added to or removed from an interface, and
      an interface going up or down. An adapter that is plugged in is only of use once it is up
      and has its address, which comes later than its udev report.
*/
class LinuxDeviceEventSource : public DeviceEventSource
{
public:
    LinuxDeviceEventSource();
    ~LinuxDeviceEventSource() override;

    /** Whether at least one of the two sources could be opened. */
    bool isListening() const noexcept { return monitorFd >= 0 || routingFd >= 0; }

private:
    void openUdevMonitor();
    void openRoutingSocket();
    void readUdevMonitor();
    void readRoutingSocket();
    bool linkStateChanged (int interfaceIndex, unsigned int flags, bool removed);

    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
    int monitorFd = -1;
    int routingFd = -1;
    std::map<int, unsigned int> linkFlags;   // the up/running flags last seen, per interface

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinuxDeviceEventSource)
};
