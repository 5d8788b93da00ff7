#pragma once

// A bare 64-byte TCP ping-pong between two sockets on loopback: the floor for any lock-step
// exchange of the device protocol.
#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace bench
{
inline bool fullRecv (int fd, uint8_t* buffer, size_t size)
{
    size_t done = 0;

    while (done < size)
    {
        const auto n = ::recv (fd, buffer + done, size - done, 0);

        if (n <= 0)
            return false;

        done += (size_t) n;
    }

    return true;
}

inline void noDelay (int fd)
{
    const int yes = 1;
    setsockopt (fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof (yes));
}

/** Seconds taken by count exchanges of 64 bytes each way; negative when one failed. */
inline double pingPongSeconds (int count)
{
    const auto listener = socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t size = sizeof (a);

    if (bind (listener, reinterpret_cast<sockaddr*> (&a), sizeof (a)) != 0 || listen (listener, 1) != 0 || getsockname (listener, reinterpret_cast<sockaddr*> (&a), &size) != 0)
    {
        ::close (listener);
        return -1.0;
    }

    std::thread echo ([listener, count] {
        const auto fd = accept (listener, nullptr, nullptr);
        noDelay (fd);
        uint8_t frame[64];

        for (int i = 0; i < count && fullRecv (fd, frame, sizeof (frame)); ++i)
            ::send (fd, frame, sizeof (frame), MSG_NOSIGNAL);

        ::close (fd);
    });

    const auto client = socket (AF_INET, SOCK_STREAM, 0);
    double seconds = -1.0;

    if (connect (client, reinterpret_cast<sockaddr*> (&a), sizeof (a)) == 0)
    {
        noDelay (client);
        uint8_t frame[64] = { 0xFF, 0x2B };
        const auto start = std::chrono::steady_clock::now();
        int done = 0;

        for (; done < count; ++done)
            if (::send (client, frame, sizeof (frame), MSG_NOSIGNAL) != 64 || ! fullRecv (client, frame, sizeof (frame)))
                break;

        if (done == count)
            seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    ::close (client);
    echo.join();
    ::close (listener);
    return seconds;
}
}
