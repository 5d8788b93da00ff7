// The cost of one refresh tick of the W9 editor's Upmix and Downmix pages against the simulator
// on loopback, next to as many bare 64-byte ping-pong exchanges as the tick makes, in the same
// run: the pages poll on the message thread every 50 ms, so a tick should cost it little more
// than the network does. It also prints the tick's own exchanges made without the page, and
// the CPU time the calling thread spends on each: the difference is the page's own work.
// Usage: zvk_bench_mixer_tick [ticks per round] [rounds]      (run it under xvfb-run)
// A run in which a tick fails, makes another number of exchanges than expected, or makes the
// simulator report a protocol violation prints FAILED and exits with status 1.
#include "PingPong.h"
#include "DeviceSimulator.h"
#include "comms/W9EthernetDevice.h"
#include "editors/w9/DownmixComponent.h"
#include "editors/w9/UpmixComponent.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <time.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

int failed (const std::string& why)
{
    std::printf ("\nbenchmark FAILED: %s\n", why.c_str());
    return 1;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

struct Subject
{
    Subject (const char* pageName, W9Page& pageToTick, long long exchanges)
        : name (pageName), page (pageToTick), exchangesPerTick (exchanges)
    {
    }

    const char* name;
    W9Page& page;
    long long exchangesPerTick;
    std::vector<double> tickSeconds, exchangeSeconds, pingPongSeconds;
    std::vector<double> tickCpu, exchangeCpu;   // this thread's CPU time, seconds per tick
};

/** CPU time this thread has used: what a tick takes from the message thread, apart from
    waiting for replies.
*/
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

/** Seconds per tick over count ticks. */
double tickSeconds (W9Page& page, int count)
{
    const auto start = Clock::now();

    for (int i = 0; i < count; ++i)
        page.refresh();

    return std::chrono::duration<double> (Clock::now() - start).count() / count;
}

/** Seconds per tick's worth of the device object's own exchanges without the page: the two
    blocks and the single reads. Shows how much of a tick is the page's own work.
*/
double exchangeSeconds (W9Device& device, long long exchangesPerTick, int count)
{
    juce::uint8 block[W9Device::blockBytes];
    float value = 0.0f;
    const auto start = Clock::now();

    for (int i = 0; i < count; ++i)
    {
        device.readParameterBlock (0, block);
        device.readParameterBlock (1, block);

        for (long long r = 2; r < exchangesPerTick; ++r)
            device.readParameter (1024, value);
    }

    return std::chrono::duration<double> (Clock::now() - start).count() / count;
}
}

int main (int argc, char** argv)
{
    const auto ticks = argc > 1 ? std::max (10, std::atoi (argv[1])) : 1000;
    const auto rounds = argc > 2 ? std::max (1, std::atoi (argv[2])) : 5;

    juce::ScopedJuceInitialiser_GUI gui;

    devsim::DeviceSimulator::Options options;
    options.udpPort = -1;
    devsim::DeviceSimulator simulator (options);
    std::string error;

    if (simulator.addDevice ("w9@127.0.0.1:0", &error) < 0 || ! simulator.start (&error))
        return failed ("cannot start the simulator: " + error);

    // A tick is two block reads and the single reads: 15 on the Upmix page, 12 on the Downmix
    // page with ambience and LFE on (both of their levels read), its longest tick.
    simulator.command ("param 0 264 1");
    simulator.command ("param 0 265 1");

    W9EthernetDevice device ("127.0.0.1", "", simulator.getTcpPort (0));

    if (! device.isConnected())
        return failed ("cannot connect to the simulator");

    UpmixComponent upmix;
    DownmixComponent downmix;

    Subject subjects[] = { { "Upmix", upmix, 17 }, { "Downmix", downmix, 14 } };

    auto requests = [&simulator] {
        long long n = 0;
        simulator.withDevice (0, [&n] (devsim::SimulatedDevice& d) { n = d.requestCount; });
        return n;
    };

    for (auto& s : subjects)
    {
        s.page.setSize (611, 407);
        s.page.setDevice (&device);

        // Warm up, and check that a tick makes the exchanges it is compared with.
        const auto before = requests();
        tickSeconds (s.page, ticks / 10);
        const auto made = requests() - before;

        if (! device.isConnected() || made != s.exchangesPerTick * (ticks / 10))
            return failed (std::string (s.name) + ": " + std::to_string (made) + " exchanges in " + std::to_string (ticks / 10) + " ticks, expected " + std::to_string (s.exchangesPerTick) + " each");
    }

    if (bench::pingPongSeconds (1000) <= 0.0)
        return failed ("the ping-pong warm-up did not complete");

    // Alternate the paths so that all see the same machine load.
    for (int round = 0; round < rounds; ++round)
    {
        for (auto& s : subjects)
        {
            const auto before = requests();
            auto cpu = threadCpuSeconds();
            s.tickSeconds.push_back (tickSeconds (s.page, ticks));
            s.tickCpu.push_back ((threadCpuSeconds() - cpu) / ticks);

            if (! device.isConnected() || requests() - before != s.exchangesPerTick * ticks)
                return failed (std::string (s.name) + ": round " + std::to_string (round + 1) + " did not complete");

            const auto floor = bench::pingPongSeconds ((int) s.exchangesPerTick * ticks);

            if (floor <= 0.0)
                return failed ("a ping-pong round did not complete");

            s.pingPongSeconds.push_back (floor / ticks);
            cpu = threadCpuSeconds();
            s.exchangeSeconds.push_back (exchangeSeconds (device, s.exchangesPerTick, ticks));
            s.exchangeCpu.push_back ((threadCpuSeconds() - cpu) / ticks);

            if (! device.isConnected())
                return failed ("an exchange round did not complete");

            std::printf ("round %d %-8s tick %7.1f us, its exchanges alone %7.1f us, %lld ping-pongs %7.1f us\n", round + 1, s.name,
                         1e6 * s.tickSeconds.back(), 1e6 * s.exchangeSeconds.back(), s.exchangesPerTick, 1e6 * s.pingPongSeconds.back());
        }
    }

    if (const auto violations = simulator.getViolationCount(); violations > 0)
        return failed ("the simulator saw " + std::to_string (violations) + " protocol violations:\n" + simulator.command ("violations"));

    upmix.setDevice (nullptr);
    downmix.setDevice (nullptr);
    simulator.stop();

    std::printf ("\n%d ticks per round, %d rounds, medians:\n", ticks, rounds);

    for (auto& s : subjects)
    {
        const auto tick = median (s.tickSeconds), exchanges = median (s.exchangeSeconds), floor = median (s.pingPongSeconds);
        std::printf ("  %-8s tick: %7.1f us   its exchanges alone: %7.1f us   %lld bare ping-pongs: %7.1f us\n"
                     "           ratio tick / ping-pongs %.3f (target 1.3 or less), exchanges alone / ping-pongs %.3f\n",
                     s.name, 1e6 * tick, 1e6 * exchanges, s.exchangesPerTick, 1e6 * floor, tick / floor, exchanges / floor);
        std::printf ("           CPU time of the calling thread: tick %.1f us, its exchanges alone %.1f us\n",
                     1e6 * median (s.tickCpu), 1e6 * median (s.exchangeCpu));
    }

    std::printf ("  simulator protocol violations: 0\n");
    return 0;
}
