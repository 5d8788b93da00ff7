#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace zvktest
{
/** A UDP socket on a loopback address of its own, standing in for a device's discovery side. */
class LoopbackUdp
{
public:
    explicit LoopbackUdp (const std::string& addressIn, int portIn = 0) : address (addressIn)
    {
        handle = ::socket (AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        ::setsockopt (handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof (on));

        sockaddr_in local {};
        local.sin_family = AF_INET;
        local.sin_port = htons ((uint16_t) portIn);
        ::inet_pton (AF_INET, address.c_str(), &local.sin_addr);
        bound = ::bind (handle, reinterpret_cast<sockaddr*> (&local), sizeof (local)) == 0;

        socklen_t length = sizeof (local);
        ::getsockname (handle, reinterpret_cast<sockaddr*> (&local), &length);
        port = ntohs (local.sin_port);
    }

    ~LoopbackUdp() { ::close (handle); }

    bool send (const std::string& bytes, int toPort, const std::string& to = "127.0.0.1") const
    {
        sockaddr_in target {};
        target.sin_family = AF_INET;
        target.sin_port = htons ((uint16_t) toPort);
        ::inet_pton (AF_INET, to.c_str(), &target.sin_addr);
        return ::sendto (handle, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*> (&target), sizeof (target)) == (ssize_t) bytes.size();
    }

    /** Waits a while for one datagram; empty when none came. */
    std::string receive (int waitMs = 1000) const
    {
        timeval tv { waitMs / 1000, (waitMs % 1000) * 1000 };
        ::setsockopt (handle, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof (tv));
        char buffer[2048];
        const auto n = ::recv (handle, buffer, sizeof (buffer), 0);
        return n > 0 ? std::string (buffer, (size_t) n) : std::string();
    }

    /** The 36-byte discovery reply layout with the given MAC text at bytes 17 to 33. */
    static std::string discoveryReply (const std::string& mac)
    {
        std::string reply = "ZVK-DEVICE-ABC" + std::string (3, '\x01') + mac;
        reply.resize (36, '\0');
        return reply;
    }

    std::string address;
    int handle = -1;
    int port = 0;
    bool bound = false;
};
}
