#pragma once

#include <netinet/in.h>
#include <string>

namespace devsim
{
/** Closes fd if it is open and marks it closed. */
void closeFd (int& fd);

/** Fills out with an IPv4 address and port; false when the address text is not IPv4. */
bool makeAddress (const std::string& address, int port, sockaddr_in& out);

/** The local port a socket is bound to, or -1. */
int boundPort (int fd);

/** A non-blocking listening TCP socket; port 0 takes any free port. -1 with the reason on failure. */
int openListener (const std::string& address, int port, std::string& error);

/** Dotted IPv4 text. */
std::string ipText (const in_addr& address);
}
