// Lock-step readParameter exchanges against the simulator on loopback, and, in the same run,
// a bare 64-byte TCP ping-pong between two sockets: the floor for any lock-step protocol.
// Usage: zvk_bench_exchange [exchanges per round] [rounds]
#include "DeviceSimulator.h"
#include "comms/W9EthernetDevice.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

bool fullRecv (int fd, uint8_t* buffer, size_t size)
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

void noDelay (int fd)
{
    const int yes = 1;
    setsockopt (fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof (yes));
}

/** Exchanges per second of a bare 64-byte ping-pong over loopback. */
double pingPongRate (int count)
{
    const auto listener = socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t size = sizeof (a);

    if (bind (listener, reinterpret_cast<sockaddr*> (&a), sizeof (a)) != 0 || listen (listener, 1) != 0
        || getsockname (listener, reinterpret_cast<sockaddr*> (&a), &size) != 0)
        return 0.0;

    std::thread echo ([listener, count]
    {
        const auto fd = accept (listener, nullptr, nullptr);
        noDelay (fd);
        uint8_t frame[64];

        for (int i = 0; i < count && fullRecv (fd, frame, sizeof (frame)); ++i)
            ::send (fd, frame, sizeof (frame), MSG_NOSIGNAL);

        ::close (fd);
    });

    const auto client = socket (AF_INET, SOCK_STREAM, 0);
    double rate = 0.0;

    if (connect (client, reinterpret_cast<sockaddr*> (&a), sizeof (a)) == 0)
    {
        noDelay (client);
        uint8_t frame[64] = { 0xFF, 0x0B };
        const auto start = Clock::now();
        int done = 0;

        for (; done < count; ++done)
            if (::send (client, frame, sizeof (frame), MSG_NOSIGNAL) != 64 || ! fullRecv (client, frame, sizeof (frame)))
                break;

        rate = done / std::chrono::duration<double> (Clock::now() - start).count();
    }

    ::close (client);
    echo.join();
    ::close (listener);
    return rate;
}

/** readParameter exchanges per second against the simulator. */
double exchangeRate (W9EthernetDevice& device, int count)
{
    float value = 0.0f;
    const auto start = Clock::now();
    int done = 0;

    for (; done < count; ++done)
        if (! device.readParameter (1292, value))
            break;

    if (done < count)
        std::printf ("exchange %d failed\n", done);

    return done / std::chrono::duration<double> (Clock::now() - start).count();
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}
}

int main (int argc, char** argv)
{
    const auto count = argc > 1 ? std::max (100, std::atoi (argv[1])) : 20000;
    const auto rounds = argc > 2 ? std::max (1, std::atoi (argv[2])) : 5;

    devsim::DeviceSimulator::Options options;
    options.udpPort = -1;
    devsim::DeviceSimulator simulator (options);
    devsim::DeviceConfig config;
    config.tcpPort = 0;

    if (simulator.addDevice (config) < 0 || ! simulator.start())
    {
        std::printf ("cannot start the simulator\n");
        return 1;
    }

    W9EthernetDevice device ("127.0.0.1", "", simulator.getTcpPort (0));

    if (! device.isConnected())
    {
        std::printf ("cannot connect to the simulator\n");
        return 1;
    }

    // Warm up both paths, then alternate them so that both see the same machine load.
    exchangeRate (device, count / 10);
    pingPongRate (count / 10);

    std::vector<double> exchanges, pingPongs;

    for (int round = 0; round < rounds; ++round)
    {
        exchanges.push_back (exchangeRate (device, count));
        pingPongs.push_back (pingPongRate (count));
        std::printf ("round %d: readParameter %.0f/s, ping-pong %.0f/s\n", round + 1, exchanges.back(), pingPongs.back());
    }

    const auto exchange = median (exchanges);
    const auto pingPong = median (pingPongs);
    const auto ratio = exchange > 0.0 ? pingPong / exchange : 0.0;

    std::printf ("\n%d exchanges per round, %d rounds, medians:\n", count, rounds);
    std::printf ("  readParameter exchanges: %9.0f /s  (%.1f us each)\n", exchange, 1e6 / exchange);
    std::printf ("  bare 64-byte ping-pong:  %9.0f /s  (%.1f us each)\n", pingPong, 1e6 / pingPong);
    std::printf ("  ratio (time per readParameter / time per ping-pong): %.3f (target 1.25 or less)\n", ratio);
    std::printf ("  simulator protocol violations: %d\n", simulator.getViolationCount());
    return 0;
}
