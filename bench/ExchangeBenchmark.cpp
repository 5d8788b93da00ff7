// Lock-step readParameter exchanges against the simulator on loopback, and, in the same run,
// a bare 64-byte TCP ping-pong between two sockets: the floor for any lock-step protocol.
// Usage: zvk_bench_exchange [exchanges per round] [rounds] [--device-options OPTIONS]
// OPTIONS are the simulator's device options ("fault=late:5"). A run in which an exchange
// fails or the simulator reports a protocol violation prints FAILED, no figures to compare,
// and exits with status 1.
#include "PingPong.h"
#include "DeviceSimulator.h"
#include "comms/W9EthernetDevice.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

/** Exchanges per second of a bare 64-byte ping-pong over loopback; 0 when one failed. */
double pingPongRate (int count)
{
    const auto seconds = bench::pingPongSeconds (count);

    if (seconds <= 0.0)
    {
        std::printf ("ping-pong of %d exchanges failed\n", count);
        return 0.0;
    }

    return count / seconds;
}

/** readParameter exchanges per second against the simulator; 0 when an exchange failed. */
double exchangeRate (W9EthernetDevice& device, int count)
{
    float value = 0.0f;
    const auto start = Clock::now();
    int done = 0;

    for (; done < count; ++done)
        if (! device.readParameter (1292, value))
            break;

    if (done < count)
    {
        std::printf ("readParameter exchange %d of %d failed\n", done + 1, count);
        return 0.0;
    }

    return done / std::chrono::duration<double> (Clock::now() - start).count();
}

int failed (const char* why)
{
    std::printf ("\nbenchmark FAILED: %s\n", why);
    return 1;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}
}

int main (int argc, char** argv)
{
    std::string deviceOptions;
    std::vector<const char*> numbers;

    for (int i = 1; i < argc; ++i)
    {
        if (std::string (argv[i]) == "--device-options" && i + 1 < argc)
            deviceOptions = argv[++i];
        else
            numbers.push_back (argv[i]);
    }

    const auto count = numbers.size() > 0 ? std::max (100, std::atoi (numbers[0])) : 20000;
    const auto rounds = numbers.size() > 1 ? std::max (1, std::atoi (numbers[1])) : 5;

    devsim::DeviceSimulator::Options options;
    options.udpPort = -1;
    devsim::DeviceSimulator simulator (options);
    devsim::DeviceConfig config;
    std::string error;

    if (! devsim::DeviceConfig::parse ("w9@127.0.0.1:0" + (deviceOptions.empty() ? "" : "," + deviceOptions), config, error))
        return failed (error.c_str());

    if (simulator.addDevice (config) < 0 || ! simulator.start())
        return failed ("cannot start the simulator");

    W9EthernetDevice device ("127.0.0.1", "", simulator.getTcpPort (0));

    if (! device.isConnected())
        return failed ("cannot connect to the simulator");

    // Warm up both paths, then alternate them so that both see the same machine load.
    if (exchangeRate (device, count / 10) <= 0.0 || pingPongRate (count / 10) <= 0.0)
        return failed ("the warm-up did not complete");

    std::vector<double> exchanges, pingPongs;

    for (int round = 0; round < rounds; ++round)
    {
        exchanges.push_back (exchangeRate (device, count));
        pingPongs.push_back (pingPongRate (count));

        if (exchanges.back() <= 0.0 || pingPongs.back() <= 0.0)
            return failed (("round " + std::to_string (round + 1) + " did not complete").c_str());

        std::printf ("round %d: readParameter %.0f/s, ping-pong %.0f/s\n", round + 1, exchanges.back(), pingPongs.back());
    }

    if (const auto violations = simulator.getViolationCount(); violations > 0)
        return failed (("the simulator saw " + std::to_string (violations) + " protocol violations:\n" + simulator.command ("violations")).c_str());

    const auto exchange = median (exchanges);
    const auto pingPong = median (pingPongs);
    const auto ratio = pingPong / exchange;

    std::printf ("\n%d exchanges per round, %d rounds, medians:\n", count, rounds);
    std::printf ("  readParameter exchanges: %9.0f /s  (%.1f us each)\n", exchange, 1e6 / exchange);
    std::printf ("  bare 64-byte ping-pong:  %9.0f /s  (%.1f us each)\n", pingPong, 1e6 / pingPong);
    std::printf ("  ratio (time per readParameter / time per ping-pong): %.3f (target 1.25 or less)\n", ratio);
    std::printf ("  simulator protocol violations: 0\n");
    return 0;
}
