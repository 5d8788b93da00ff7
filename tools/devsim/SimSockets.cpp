#include "SimSockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace devsim
{
void closeFd (int& fd)
{
    if (fd >= 0)
        ::close (fd);

    fd = -1;
}

bool makeAddress (const std::string& address, int port, sockaddr_in& out)
{
    std::memset (&out, 0, sizeof (out));
    out.sin_family = AF_INET;
    out.sin_port = htons ((uint16_t) port);
    return inet_pton (AF_INET, address.c_str(), &out.sin_addr) == 1;
}

int boundPort (int fd)
{
    sockaddr_in a {};
    socklen_t size = sizeof (a);

    if (getsockname (fd, reinterpret_cast<sockaddr*> (&a), &size) != 0)
        return -1;

    return ntohs (a.sin_port);
}

int openListener (const std::string& address, int port, std::string& error)
{
    sockaddr_in a;

    if (! makeAddress (address, port, a))
    {
        error = "bad address " + address;
        return -1;
    }

    const auto fd = socket (AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);

    if (fd < 0)
    {
        error = std::string ("socket: ") + std::strerror (errno);
        return -1;
    }

    const int yes = 1;
    setsockopt (fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));

    if (bind (fd, reinterpret_cast<sockaddr*> (&a), sizeof (a)) != 0 || listen (fd, 16) != 0)
    {
        error = "cannot listen on " + address + ":" + std::to_string (port) + ": " + std::strerror (errno);
        ::close (fd);
        return -1;
    }

    return fd;
}

std::string ipText (const in_addr& address)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop (AF_INET, &address, text, sizeof (text));
    return text;
}
}
