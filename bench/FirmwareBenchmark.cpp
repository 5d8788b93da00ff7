// Both firmware transfers on loopback against the simulator, each next to a bare 64-byte
// ping-pong of as many exchanges in the same run: a whole W9 image (12,255 exchanges) and a
// browser flash of a 1 MiB raw image (mode 3 with the copy: its own count of exchanges).
// A failed transfer or a simulator violation makes it say so and exit non-zero.
// Usage: zvk_bench_firmware [rounds]
#include "DeviceSimulator.h"
#include "FirmwareImageMaker.h"
#include "PingPong.h"
#include "comms/BrowserEthernetDevice.h"
#include "comms/W9EthernetDevice.h"
#include "update/FlashImage.h"
#include "update/W9FirmwareTransfer.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

struct Figures
{
    std::vector<double> transfer, pingPong;
    long long exchanges = 0;
};

void print (const char* name, const Figures& f)
{
    // Each round's transfer is set against the ping-pong run right after it, under the same load.
    std::vector<double> ratios;

    for (size_t i = 0; i < f.transfer.size() && i < f.pingPong.size(); ++i)
        ratios.push_back (f.pingPong[i] > 0.0 ? f.transfer[i] / f.pingPong[i] : 0.0);

    const auto t = median (f.transfer), p = median (f.pingPong);
    std::printf ("%s: %lld exchanges\n", name, f.exchanges);
    std::printf ("  transfer:            %8.3f s  (%.1f us per exchange)\n", t, 1e6 * t / (double) f.exchanges);
    std::printf ("  bare 64-byte ping-pong: %5.3f s  (%.1f us per exchange)\n", p, 1e6 * p / (double) f.exchanges);
    std::printf ("  ratio (median of the rounds' ratios): %.3f (target 1.3 or less)\n", median (ratios));
}

long long requests (devsim::DeviceSimulator& simulator, int device)
{
    long long count = 0;
    simulator.withDevice (device, [&] (devsim::SimulatedDevice& d) { count = d.requestCount; });
    return count;
}
}

int main (int argc, char** argv)
{
    const auto rounds = argc > 1 ? std::max (1, std::atoi (argv[1])) : 3;
    juce::ScopedJuceInitialiser_GUI juce;

    devsim::DeviceSimulator::Options options;
    options.udpPort = -1;
    devsim::DeviceSimulator simulator (options);
    devsim::DeviceConfig w9Config, browserConfig;
    std::string error;
    w9Config.tcpPort = browserConfig.tcpPort = 0;
    w9Config.updateMode = true;
    browserConfig.kind = devsim::DeviceConfig::Kind::browser;
    browserConfig.httpPort = devsim::DeviceConfig::noWebPage;

    const auto w9Index = simulator.addDevice (w9Config, &error);
    const auto browserIndex = simulator.addDevice (browserConfig, &error);

    if (w9Index < 0 || browserIndex < 0 || ! simulator.start (&error))
    {
        std::printf ("cannot start the simulator: %s\n", error.c_str());
        return 1;
    }

    const auto folder = juce::File::createTempFile ("zvk-bench-images");
    folder.createDirectory();
    const auto w9Bytes = fwimage::w9Image (7);
    const std::vector<fwimage::Section> sections { fwimage::rawSection (1, fwimage::randomBytes (1024 * 1024, 8)) };
    const auto browserBytes = fwimage::browserImage (sections);
    const auto w9File = folder.getChildFile ("w9.bin"), browserFile = folder.getChildFile ("browser.bin");
    w9File.replaceWithData (w9Bytes.data(), w9Bytes.size());
    browserFile.replaceWithData (browserBytes.data(), browserBytes.size());

    char expectedW9[64];
    std::snprintf (expectedW9, sizeof (expectedW9), "ok length=%zu crc=%08X", w9Bytes.size(), (unsigned) fwimage::crc32 (w9Bytes.data(), w9Bytes.size()));

    Figures w9, browser;
    bool ok = true;

    for (int round = 0; round < rounds && ok; ++round)
    {
        {
            W9EthernetDevice device ("127.0.0.1", "", simulator.getTcpPort (w9Index));
            ok = device.readStatus() && device.isInUpdateMode;
            const auto before = requests (simulator, w9Index);
            std::atomic<int> progress { 0 };
            const auto start = Clock::now();
            transferW9Firmware (DeviceRef<W9Device> (&device), w9File, progress);
            w9.transfer.push_back (std::chrono::duration<double> (Clock::now() - start).count());
            w9.exchanges = requests (simulator, w9Index) - before;

            if (! ok || progress != -1 || simulator.command ("firmware " + std::to_string (w9Index) + " image") != expectedW9)
            {
                std::printf ("W9 transfer failed in round %d (progress %d)\n", round + 1, progress.load());
                ok = false;
                break;
            }

            w9.pingPong.push_back (bench::pingPongSeconds ((int) w9.exchanges));
        }

        {
            BrowserEthernetDevice device ("127.0.0.1", "", simulator.getTcpPort (browserIndex));
            const auto before = requests (simulator, browserIndex);
            FlashUpdateReporter quiet (nullptr);
            const auto start = Clock::now();
            const bool flashed = flashImage (device, browserFile, quiet);
            browser.transfer.push_back (std::chrono::duration<double> (Clock::now() - start).count());
            browser.exchanges = requests (simulator, browserIndex) - before;
            const auto check = simulator.command ("flashimage " + std::to_string (browserIndex));

            if (! flashed || check.rfind ("ok valid", 0) != 0)
            {
                std::printf ("browser flash failed in round %d (%s)\n", round + 1, check.c_str());
                ok = false;
                break;
            }

            browser.pingPong.push_back (bench::pingPongSeconds ((int) browser.exchanges));
        }

        std::printf ("round %d: W9 %.3f s / ping-pong %.3f s, browser %.3f s / ping-pong %.3f s\n", round + 1,
                     w9.transfer.back(), w9.pingPong.back(), browser.transfer.back(), browser.pingPong.back());
    }

    folder.deleteRecursively();
    const auto violations = simulator.getViolationCount();

    if (ok)
    {
        std::printf ("\n%d rounds, medians:\n", rounds);
        print ("W9 firmware transfer (389,120 bytes)", w9);
        print ("browser flash of a 1 MiB raw image (mode 3, copy on)", browser);
    }

    std::printf ("simulator protocol violations: %d\n", violations);

    if (! ok || violations != 0)
    {
        std::printf ("FAILED\n");
        return 1;
    }

    return 0;
}
