#include "registry/UdpDiscovery.h"

#include "registry/BroadcastTargets.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
std::atomic<bool> confinedToLoopback { false };

// A windowed program has no console: these lines are for whoever started it from a shell.
void report (const char* text)
{
    std::fputs (text, stderr);
    std::fflush (stderr);
}

void reportError (const char* what, int error)
{
    std::fprintf (stderr, "%s (%s)\n", what, std::strerror (error));
    std::fflush (stderr);
}

bool isLoopback (const in_addr& address)
{
    return (ntohl (address.s_addr) >> 24) == 127;
}
}

//==============================================================================
void UdpDiscovery::confineToLoopback()
{
    confinedToLoopback = true;
}

bool UdpDiscovery::isConfinedToLoopback()
{
    return confinedToLoopback;
}

//==============================================================================
UdpDiscovery::UdpDiscovery (int port, const juce::String& broadcast)
    : broadcastAddress (broadcast)
{
    open (port);
}

UdpDiscovery::~UdpDiscovery()
{
    closeSocket();
}

void UdpDiscovery::open (int port)
{
    socketHandle = ::socket (AF_INET, SOCK_DGRAM, 0);

    if (socketHandle < 0)
    {
        report ("Unable to create a socket.\n");
        return;
    }

    const int on = 1;
    const int flags = ::fcntl (socketHandle, F_GETFL, 0);

    if (flags < 0 || ::fcntl (socketHandle, F_SETFL, flags | O_NONBLOCK) < 0 || ::setsockopt (socketHandle, SOL_SOCKET, SO_BROADCAST, &on, sizeof (on)) < 0 || ::setsockopt (socketHandle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof (on)) < 0)
    {
        reportError ("Unable to set up the discovery socket.", errno);
        closeSocket();
        return;
    }

    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_port = htons ((uint16_t) port);
    local.sin_addr.s_addr = htonl (isConfinedToLoopback() ? INADDR_LOOPBACK : INADDR_ANY);

    if (::bind (socketHandle, reinterpret_cast<const sockaddr*> (&local), sizeof (local)) < 0)
    {
        report ("Bind procedure failed.\n");
        closeSocket();
        return;
    }

    socklen_t length = sizeof (local);

    if (::getsockname (socketHandle, reinterpret_cast<sockaddr*> (&local), &length) == 0)
        boundPort = ntohs (local.sin_port);
    else
        boundPort = port;
}

void UdpDiscovery::closeSocket()
{
    if (socketHandle >= 0)
        ::close (socketHandle);

    socketHandle = -1;
}

//==============================================================================
void UdpDiscovery::addListener (UdpRxListener* listener)
{
    listeners.addIfNotAlreadyThere (listener);
}

void UdpDiscovery::removeListener (UdpRxListener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

void UdpDiscovery::tick()
{
    if (! isOpen())
        return;

    if (! requestSent)
    {
        sendRequest();
        requestSent = true;
        return;
    }

    receiveOne();
}

void UdpDiscovery::sendRequest()
{
    sockaddr_in target {};
    target.sin_family = AF_INET;
    target.sin_port = htons ((uint16_t) boundPort);

    if (::inet_pton (AF_INET, broadcastAddress.toRawUTF8(), &target.sin_addr) != 1)
    {
        std::fprintf (stderr, "Discovery request not sent: \"%s\" is not an IPv4 address.\n",
                      broadcastAddress.toRawUTF8());
        return;
    }

    if (isConfinedToLoopback() && ! isLoopback (target.sin_addr))
    {
        std::fprintf (stderr, "Discovery request to %s withheld: discovery is confined to loopback.\n",
                      broadcastAddress.toRawUTF8());
        return;
    }

    // The limited broadcast leaves by one interface only; a computer with a separate device
    // network must ask on each of its segments instead.
    if (target.sin_addr.s_addr == htonl (INADDR_BROADCAST))
    {
        sendOnEverySegment();
        return;
    }

    const char request = 'D';

    if (::sendto (socketHandle, &request, 1, 0, reinterpret_cast<const sockaddr*> (&target), sizeof (target)) != 1)
        reportError ("Discovery request could not be sent.", errno);
}

void UdpDiscovery::sendOnEverySegment()
{
    const auto targets = BroadcastTargets::find();

    if (targets.empty())
        report ("Discovery request not sent: no network interface with IPv4 broadcast is up.\n");

    for (const auto& t : targets)
    {
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons ((uint16_t) boundPort);
        to.sin_addr.s_addr = t.broadcastAddress;

        char request = 'D';
        iovec io { &request, 1 };
        msghdr message {};
        message.msg_name = &to;
        message.msg_namelen = sizeof (to);
        message.msg_iov = &io;
        message.msg_iovlen = 1;

        // Pinned to its interface, so two interfaces on one subnet still each get their request.
        char control[CMSG_SPACE (sizeof (in_pktinfo))] = {};

        if (t.interfaceIndex != 0)
        {
            message.msg_control = control;
            message.msg_controllen = sizeof (control);

            auto* cmsg = CMSG_FIRSTHDR (&message);
            cmsg->cmsg_level = IPPROTO_IP;
            cmsg->cmsg_type = IP_PKTINFO;
            cmsg->cmsg_len = CMSG_LEN (sizeof (in_pktinfo));

            in_pktinfo info {};
            info.ipi_ifindex = (int) t.interfaceIndex;
            info.ipi_spec_dst.s_addr = t.localAddress;
            std::memcpy (CMSG_DATA (cmsg), &info, sizeof (info));
        }

        if (::sendmsg (socketHandle, &message, 0) == 1)
            std::fprintf (stderr, "Discovery request sent on %s.\n", t.describe().toRawUTF8());
        else
            reportError (("Discovery request could not be sent on " + t.describe() + ".").toRawUTF8(), errno);
    }

    std::fflush (stderr);
}

void UdpDiscovery::receiveOne()
{
    juce::uint8 buffer[maxDatagramLength + 1];
    sockaddr_in sender {};
    socklen_t senderLength = sizeof (sender);

    const auto received = ::recvfrom (socketHandle, buffer, maxDatagramLength, MSG_DONTWAIT,
                                      reinterpret_cast<sockaddr*> (&sender), &senderLength);

    if (received < 0)
    {
        const int error = errno;

        if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR)
            return;

        // Discovery goes on: the next tick tries again. A lasting error is reported once.
        if (error != lastReportedError)
            reportError ("Socket error while trying to receive.", error);

        lastReportedError = error;
        return;
    }

    lastReportedError = 0;

    const auto length = (int) received;
    buffer[length] = 0;

    juce::uint8 address[4];
    std::memcpy (address, &sender.sin_addr.s_addr, sizeof (address));

    for (int i = listeners.size(); --i >= 0;)
        if (auto* l = listeners[i])
            l->udpPacketReceived (buffer, length, address);
}
