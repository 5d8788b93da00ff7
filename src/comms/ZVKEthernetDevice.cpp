#include "comms/ZVKEthernetDevice.h"

#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
std::atomic<bool> allConnectsAbandoned { false };
thread_local const std::atomic<bool>* threadStopFlag = nullptr;

// How often a waiting connect looks at its stop flags.
constexpr int connectSliceMs = 20;

bool setBlocking (int fd, bool blocking)
{
    const auto flags = fcntl (fd, F_GETFL, 0);

    if (flags < 0)
        return false;

    return fcntl (fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
}

bool setTimeout (int fd, int option, int milliseconds)
{
    timeval tv {};
    tv.tv_sec = milliseconds / 1000;
    tv.tv_usec = (milliseconds % 1000) * 1000;
    return setsockopt (fd, SOL_SOCKET, option, &tv, sizeof (tv)) == 0;
}

// Waits for a non-blocking connect to finish; true when it connected within the limit.
bool awaitConnection (int fd, int timeoutMs)
{
    const auto start = juce::Time::getMillisecondCounter();

    for (;;)
    {
        const auto remaining = timeoutMs - (int) (juce::Time::getMillisecondCounter() - start);

        if (remaining < 0 || ZVKEthernetDevice::shouldAbandonConnects())
            return false;

        pollfd p { fd, POLLOUT, 0 };
        const auto ready = poll (&p, 1, juce::jlimit (0, connectSliceMs, remaining));

        if (ready < 0 && errno == EINTR)
            continue;

        if (ready == 0 && remaining > 0)
            continue;

        if (ready <= 0)
            return false;

        int error = 0;
        socklen_t size = sizeof (error);

        if (getsockopt (fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
            return false;

        return error == 0 && (p.revents & POLLOUT) != 0;
    }
}
}

//==============================================================================
void ZVKEthernetDevice::abandonAllConnects() noexcept
{
    allConnectsAbandoned = true;
}

bool ZVKEthernetDevice::shouldAbandonConnects() noexcept
{
    return allConnectsAbandoned.load() || (threadStopFlag != nullptr && threadStopFlag->load());
}

ZVKEthernetDevice::ScopedStopFlag::ScopedStopFlag (const std::atomic<bool>& stop) noexcept
    : previous (threadStopFlag)
{
    threadStopFlag = &stop;
}

ZVKEthernetDevice::ScopedStopFlag::~ScopedStopFlag()
{
    threadStopFlag = previous;
}

//==============================================================================
ZVKEthernetDevice::ZVKEthernetDevice (const juce::String& hostText, const juce::String& deviceAddressText, int portNumber)
    : host (hostText), deviceAddress (deviceAddressText), port (portNumber)
{
    ZVKEthernetDevice::connect();
}

ZVKEthernetDevice::~ZVKEthernetDevice()
{
    ZVKEthernetDevice::disconnect();
}

bool ZVKEthernetDevice::connect()
{
    if (socketHandle >= 0)
        return true;

    if (shouldAbandonConnects())
        return false;

    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;

    addrinfo* results = nullptr;

    if (getaddrinfo (host.toRawUTF8(), juce::String (port).toRawUTF8(), &hints, &results) != 0 || results == nullptr)
        return false;

    for (auto* address = results; address != nullptr && socketHandle < 0; address = address->ai_next)
    {
        const auto fd = socket (address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);

        if (fd < 0)
            continue;

        bool connected = false;

        if (setBlocking (fd, false))
        {
            if (::connect (fd, address->ai_addr, address->ai_addrlen) == 0)
                connected = true;
            else if (errno == EINPROGRESS)
                connected = awaitConnection (fd, connectTimeoutMs);
        }

        if (connected)
        {
            // Lock-step frames must leave at once rather than wait for the previous one's ACK.
            const int noDelay = 1;
            setsockopt (fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof (noDelay));

            connected = setBlocking (fd, true) && setTimeout (fd, SO_SNDTIMEO, ioTimeoutMs) && setTimeout (fd, SO_RCVTIMEO, ioTimeoutMs);
        }

        if (connected)
            socketHandle = fd;
        else
            ::close (fd);
    }

    freeaddrinfo (results);
    return socketHandle >= 0;
}

void ZVKEthernetDevice::disconnect()
{
    if (const auto fd = socketHandle.exchange (-1); fd >= 0)
        ::close (fd);
}

bool ZVKEthernetDevice::isConnected() const
{
    return socketHandle >= 0;
}

bool ZVKEthernetDevice::write (const juce::uint8* bytes, juce::uint8 numBytes)
{
    if (socketHandle < 0)
        return false;

    for (;;)
    {
        // A device that has closed its end must not end the program with SIGPIPE.
        const auto sent = ::send (socketHandle, bytes, numBytes, MSG_NOSIGNAL);

        if (sent < 0 && errno == EINTR)
            continue;

        return sent == (ssize_t) numBytes;
    }
}

bool ZVKEthernetDevice::read (juce::uint8* buffer, juce::uint8 numBytes)
{
    if (socketHandle < 0)
        return false;

    for (;;)
    {
        const auto received = ::recv (socketHandle, buffer, numBytes, 0);

        if (received < 0 && errno == EINTR)
            continue;

        return received == (ssize_t) numBytes;
    }
}

bool ZVKEthernetDevice::setReceiveTimeout (int milliseconds)
{
    // A zero timeout would mean "wait for ever" to the socket layer.
    if (socketHandle < 0 || milliseconds <= 0)
        return false;

    return setTimeout (socketHandle, SO_RCVTIMEO, milliseconds);
}
