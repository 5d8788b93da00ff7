#include "comms/LinuxDeviceEventSource.h"

#include <cerrno>
#include <cstdio>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <libudev.h>

namespace
{
constexpr unsigned int watchedLinkFlags = IFF_UP | IFF_RUNNING;
}

LinuxDeviceEventSource::LinuxDeviceEventSource()
{
    openUdevMonitor();
    openRoutingSocket();
}

LinuxDeviceEventSource::~LinuxDeviceEventSource()
{
    if (monitorFd >= 0)
        juce::LinuxEventLoop::unregisterFdCallback (monitorFd);

    if (routingFd >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback (routingFd);
        ::close (routingFd);
    }

    if (monitor != nullptr)
        udev_monitor_unref (monitor);

    if (context != nullptr)
        udev_unref (context);
}

//==============================================================================
void LinuxDeviceEventSource::openUdevMonitor()
{
    context = udev_new();

    if (context == nullptr)
        return;

    monitor = udev_monitor_new_from_netlink (context, "udev");

    if (monitor == nullptr || udev_monitor_filter_add_match_subsystem_devtype (monitor, "net", nullptr) < 0 || udev_monitor_filter_add_match_subsystem_devtype (monitor, "usb", nullptr) < 0 || udev_monitor_enable_receiving (monitor) < 0)
    {
        std::fputs ("Device changes are not watched: no udev monitor.\n", stderr);
        return;
    }

    monitorFd = udev_monitor_get_fd (monitor);

    if (monitorFd >= 0)
        juce::LinuxEventLoop::registerFdCallback (monitorFd, [this] (int) { readUdevMonitor(); });
}

void LinuxDeviceEventSource::readUdevMonitor()
{
    bool any = false;

    // The monitor's socket does not block: take everything that is waiting.
    for (int i = 0; i < 256; ++i)
    {
        auto* device = udev_monitor_receive_device (monitor);

        if (device == nullptr)
            break;

        udev_device_unref (device);
        any = true;
    }

    if (any)
        deviceEvent();
}

//==============================================================================
void LinuxDeviceEventSource::openRoutingSocket()
{
    routingFd = ::socket (AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);

    if (routingFd < 0)
        return;

    sockaddr_nl local {};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;

    if (::bind (routingFd, reinterpret_cast<const sockaddr*> (&local), sizeof (local)) < 0)
    {
        ::close (routingFd);
        routingFd = -1;
        return;
    }

    juce::LinuxEventLoop::registerFdCallback (routingFd, [this] (int) { readRoutingSocket(); });
}

void LinuxDeviceEventSource::readRoutingSocket()
{
    alignas (nlmsghdr) char buffer[16384];
    bool changed = false;

    for (int i = 0; i < 64; ++i)
    {
        const auto received = ::recv (routingFd, buffer, sizeof (buffer), MSG_DONTWAIT);

        if (received < 0)
        {
            // Reports were lost while we were busy: whatever they said, look again.
            if (errno == ENOBUFS)
                changed = true;

            break;
        }

        auto remaining = (unsigned int) received;

        for (auto* header = reinterpret_cast<nlmsghdr*> (buffer); NLMSG_OK (header, remaining);
             header = NLMSG_NEXT (header, remaining))
        {
            switch (header->nlmsg_type)
            {
                case RTM_NEWADDR:
                case RTM_DELADDR:
                    changed = true;
                    break;

                case RTM_NEWLINK:
                case RTM_DELLINK:
                    // Wireless interfaces repeat RTM_NEWLINK for their own chatter; only a link
                    // that appears, goes, comes up or goes down counts.
                    if (header->nlmsg_len >= NLMSG_LENGTH (sizeof (ifinfomsg)))
                    {
                        const auto* info = static_cast<const ifinfomsg*> (NLMSG_DATA (header));
                        changed = linkStateChanged (info->ifi_index, info->ifi_flags, header->nlmsg_type == RTM_DELLINK) || changed;
                    }
                    break;

                default:
                    break;
            }
        }
    }

    if (changed)
        deviceEvent();
}

bool LinuxDeviceEventSource::linkStateChanged (int interfaceIndex, unsigned int flags, bool removed)
{
    if (removed)
        return linkFlags.erase (interfaceIndex) > 0;

    const auto state = flags & watchedLinkFlags;
    const auto it = linkFlags.find (interfaceIndex);

    if (it != linkFlags.end() && it->second == state)
        return false;

    linkFlags[interfaceIndex] = state;
    return true;
}
