#include "registry/UdpDiscovery.h"

#include "registry/BroadcastTargets.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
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

    // The system may cap this at its own limit; the reader keeps the buffer empty anyway.
    const int bufferBytes = receiveBufferBytes;

    if (::setsockopt (socketHandle, SOL_SOCKET, SO_RCVBUFFORCE, &bufferBytes, sizeof (bufferBytes)) != 0)
        ::setsockopt (socketHandle, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof (bufferBytes));

    reader = std::thread ([this] { readWhileOpen(); });
}

void UdpDiscovery::closeSocket()
{
    stopReading = true;

    if (reader.joinable())
        reader.join();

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

    handOnWaiting();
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
    auto targets = BroadcastTargets::find();

    if (! interfaces.isEmpty())
        targets.erase (std::remove_if (targets.begin(), targets.end(),
                                       [this] (const auto& t) { return ! interfaces.contains (t.interfaceName); }),
                       targets.end());

    if (targets.empty())
        report (interfaces.isEmpty() ? "Discovery request not sent: no network interface with IPv4 broadcast is up.\n"
                                     : "Discovery request not sent: none of the interfaces named is up with IPv4 broadcast.\n");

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

void UdpDiscovery::readWhileOpen()
{
    juce::Thread::setCurrentThreadName ("ZVK Discovery");

    while (! stopReading.load())
    {
        pollfd p { socketHandle, POLLIN, 0 };
        const auto ready = ::poll (&p, 1, 50);

        if (ready > 0)
        {
            if (! readWaiting())
                ::usleep (50 * 1000);   // a lasting socket error must not spin
        }
        else if (ready < 0 && errno != EINTR)
        {
            reportError ("Socket error while waiting for discovery answers.", errno);
            return;
        }
    }
}

bool UdpDiscovery::readWaiting()
{
    // A flood never lets the socket run dry: closing must not wait for it to end.
    while (! stopReading.load())
    {
        Datagram d;
        sockaddr_in sender {};
        socklen_t senderLength = sizeof (sender);

        const auto received = ::recvfrom (socketHandle, d.bytes, maxDatagramLength, MSG_DONTWAIT,
                                          reinterpret_cast<sockaddr*> (&sender), &senderLength);

        if (received < 0)
        {
            const int error = errno;

            if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR)
                return true;

            // Discovery goes on: the next wake-up tries again. A lasting error is reported once.
            if (error != lastReportedError)
                reportError ("Socket error while trying to receive.", error);

            lastReportedError = error;
            return false;
        }

        lastReportedError = 0;

        d.length = (int) received;
        d.bytes[d.length] = 0;
        std::memcpy (d.sender, &sender.sin_addr.s_addr, sizeof (d.sender));

        const std::lock_guard<std::mutex> lock (waitingLock);

        // The owner says what was dropped (getNumDropped), once.
        if (waiting.size() < maxWaitingDatagrams)
            waiting.push_back (d);
        else
            ++numDropped;
    }

    return true;
}

int UdpDiscovery::getNumWaiting() const
{
    const std::lock_guard<std::mutex> lock (waitingLock);
    return (int) waiting.size();
}

void UdpDiscovery::handOnWaiting()
{
    std::deque<Datagram> batch;

    {
        // A flood must not hold the ticking thread: the rest waits for the next tick, in order.
        const std::lock_guard<std::mutex> lock (waitingLock);

        if (waiting.size() <= maxDatagramsPerTick)
        {
            batch.swap (waiting);
        }
        else
        {
            const auto end = waiting.begin() + (std::ptrdiff_t) maxDatagramsPerTick;
            batch.assign (waiting.begin(), end);
            waiting.erase (waiting.begin(), end);
        }
    }

    for (const auto& d : batch)
        for (int i = listeners.size(); --i >= 0;)
            if (auto* l = listeners[i])
                l->udpPacketReceived (d.bytes, d.length, d.sender);
}
