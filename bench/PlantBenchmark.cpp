// The registry at plant scale: the real DeviceTree and the display model the window keeps of
// it, with their own timers on a real (headless) message loop, against the simulator playing N devices on loopback addresses. For each N it
// prints the time to discover every device, the longest message-thread stall seen by a 1 ms
// probe timer while all N are supervised, the share of wall time the message thread spent
// outside its event loop's waits (in the registry's callbacks), and both figures again with
// 1% of the devices hung and one vanished, and with every reply 1 ms late; then 48 devices
// with one W9 answering 100 ms late. Next to each figure stands its network floor: the same
// exchanges done back to back over bare loopback sockets, measured in the same run.
// With --flood, 48 devices are supervised while hosts that accept every connection and never
// answer send 5,000 discovery answers a second, each from a device never heard of: it prints
// how long a device that falls silent meanwhile takes to be stored offline (to hold: 5 s) and
// the longest pause in another device's polls (to hold: 1.5 s).
//
// Usage: zvk_bench_plant [--devices N]... [--late-w9] [--flood] [--window SECONDS]
// Without --devices, --late-w9 or --flood it runs N = 10, 100 and 1000 one after another, then
// the 48 devices with the late W9 (about two minutes on an idle machine).
// A run in which the simulator reports a protocol violation or the registry never supervises
// every device prints FAILED and exits with status 1.
#include "PingPong.h"
#include "PlantProbe.h"
#include "PlantSimulator.h"
#include "SimAnswerFlood.h"
#include "SimPlant.h"
#include "comms/DeviceEventSource.h"
#include "registry/DeviceTree.h"
#include "registry/UdpDiscovery.h"
#include "registry/UserDialogs.h"
#include "view/DeviceDisplay.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace juce
{
// The message loop's own step (juce_events): what MessageManager::runDispatchLoop repeats.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

void sleepFor (double seconds)
{
    std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
}

/** Carries the benchmark's steps to the message thread. They run from a timer rather than as
    posted messages: once supervision rounds come back to back, JUCE's timer thread posts a
    further timer message every 300 ms that the previous one waits, and a posted message queues
    behind all of them, while a timer is called in the next timer message.
*/
class Courier : private juce::Timer
{
public:
    Courier() { startTimer (5); }
    ~Courier() override { stopTimer(); }

    /** Runs fn on the message thread and waits for it. */
    void run (const std::function<void()>& fn)
    {
        juce::WaitableEvent done;

        {
            const std::lock_guard<std::mutex> lock (mutex);
            pending.push_back ([&] {
                fn();
                done.signal();
            });
        }

        done.wait();
    }

private:
    void timerCallback() override
    {
        std::vector<std::function<void()>> due;

        {
            const std::lock_guard<std::mutex> lock (mutex);
            due.swap (pending);
        }

        for (auto& fn : due)
            fn();
    }

    std::mutex mutex;
    std::vector<std::function<void()>> pending;
};

Courier* courier = nullptr;

/** Runs fn on the message thread and waits for it. The benchmark's own steps run on a thread
    of their own: once the registry's rounds come back to back, the message loop never
    returns to a caller between them.
*/
void onMessageThread (const std::function<void()>& fn)
{
    courier->run (fn);
}

/** A headless run has nobody to answer a box: every question gets its second button, and
    whatever was shown is printed so that nothing goes unseen.
*/
class PrintingDialogs : public UserDialogs
{
public:
    void showMessage (const juce::String& title, const juce::String& message, const juce::String&) override
    {
        std::printf ("  (box \"%s\": %s)\n", title.toRawUTF8(), message.toRawUTF8());
    }

    void showWarning (const juce::String& title, const juce::String& message, const juce::String& b) override
    {
        showMessage (title, message, b);
    }

    void askTwoButtons (const juce::String& title, const juce::String& message, const juce::String&, const juce::String&,
                        std::function<void (bool)> onAnswer) override
    {
        showMessage (title, message, {});
        onAnswer (false);
    }

    void chooseFileToOpen (const juce::String&, const juce::File&, const juce::String&, std::function<void (std::optional<juce::File>)> onChosen) override
    {
        onChosen (std::nullopt);
    }

    void chooseFileToSave (const juce::String&, const juce::File&, const juce::String&, std::function<void (std::optional<juce::File>)> onChosen) override
    {
        onChosen (std::nullopt);
    }
};

/** A fresh folder for the program's files, given to the registry through XDG_CONFIG_HOME. */
struct ConfigFolder
{
    ConfigFolder()
    {
        folder = juce::File::createTempFile ("zvk-bench-plant");
        folder.createDirectory();
        setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ConfigFolder() { folder.deleteRecursively(); }

    juce::File folder;
};

//==============================================================================
/** What the network alone costs on this machine, measured over bare loopback sockets. */
struct NetworkCosts
{
    double roundTrip = 0;   // one 64-byte exchange each way, seconds
    double connection = 0;   // one TCP connect, accept and close, seconds

    static double measureConnection (int count)
    {
        const auto listener = socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t size = sizeof (a);

        if (bind (listener, reinterpret_cast<sockaddr*> (&a), sizeof (a)) != 0 || listen (listener, 64) != 0 || getsockname (listener, reinterpret_cast<sockaddr*> (&a), &size) != 0)
        {
            ::close (listener);
            return -1;
        }

        const auto start = Clock::now();
        int done = 0;

        for (; done < count; ++done)
        {
            const auto client = socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const auto ok = connect (client, reinterpret_cast<sockaddr*> (&a), sizeof (a)) == 0;
            const auto server = ok ? accept (listener, nullptr, nullptr) : -1;
            ::close (client);

            if (server >= 0)
                ::close (server);

            if (server < 0)
                break;
        }

        const auto seconds = secondsSince (start);
        ::close (listener);
        return done == count ? seconds / count : -1;
    }

    static NetworkCosts measure()
    {
        NetworkCosts c;
        const auto pingPong = bench::pingPongSeconds (4000);
        c.roundTrip = pingPong > 0 ? pingPong / 4000 : -1;
        c.connection = measureConnection (500);
        return c;
    }
};

//==============================================================================
struct Figure
{
    std::string name;
    double measured = 0, floor = 0;
    bool isShare = false;
    std::string note;   // replaces the measured value when the figure was not reached
};

std::string formatValue (double value, bool isShare)
{
    char text[64];

    if (isShare)
        std::snprintf (text, sizeof (text), "%.1f %%", value * 100.0);
    else if (value >= 1.0)
        std::snprintf (text, sizeof (text), "%.2f s", value);
    else if (value >= 0.001)
        std::snprintf (text, sizeof (text), "%.1f ms", value * 1000.0);
    else
        std::snprintf (text, sizeof (text), "%.0f us", value * 1.0e6);

    return text;
}

std::string formatRatio (double measured, double floor)
{
    if (floor <= 0)
        return "-";

    char text[32];
    std::snprintf (text, sizeof (text), measured / floor >= 10 ? "x%.0f" : "x%.1f", measured / floor);
    return text;
}

//==============================================================================
/** One plant of N devices, the simulator playing them and the registry finding and watching them. */
class PlantRun
{
public:
    enum class Special
    {
        none,
        lateW9,   // instead of the plant's phases, one window with the first W9 answering every request 100 ms late
        flood   // instead of the plant's phases, one window of a discovery flood
    };

    PlantRun (int numDevices, double windowSeconds, const NetworkCosts& costs, Special specialRun = Special::none)
        : n (numDevices), window (windowSeconds), net (costs), special (specialRun)
    {
    }

    /** Runs every phase from a thread other than the message thread; false (with the reason
        printed) when the run cannot be trusted.
    */
    bool run()
    {
        if (! startSimulator())
            return false;

        std::printf ("\nN = %d: %d W9s and %d browser devices on %s to %s, TCP port %d\n", n, (n + 1) / 2, n / 2,
                     devices.front().address.c_str(), devices.back().address.c_str(), tcpPort);

        startRegistry();
        discover();

        if (! addTheRestByAddress())
            return false;

        if (special == Special::lateW9)
            return lateW9();

        if (special == Special::flood)
            return answerFlood();

        healthy();
        hung();

        if (! waitAllOnline (60))
            return fail ("the devices did not all come back after the hung phase");

        slow();

        return finish();
    }

    std::vector<Figure> figures;

private:
    //==============================================================================
    /** Ends a run: the registry goes, then the simulator; a protocol violation fails it. */
    bool finish()
    {
        onMessageThread ([this] {
            display.reset();
            tree.reset();
        });
        const auto violations = simulator->getViolationCount();
        simulator->stop();

        if (violations != 0)
            return fail ("the simulator saw " + std::to_string (violations) + " protocol violations");

        return true;
    }

    bool fail (const std::string& why)
    {
        std::printf ("  FAILED: %s\n", why.c_str());
        return false;
    }

    // Addresses unique to this process, so that runs side by side cannot hear each other.
    std::string firstAddress() const
    {
        const auto pid = (int) ::getpid();
        return "127." + std::to_string (100 + pid % 100) + "." + std::to_string (((pid / 100) % 40) * 6) + ".1";
    }

    bool startSimulator()
    {
        std::string error;
        std::vector<devsim::DeviceConfig> plant;

        if (! devsim::SimPlant::parse ("mix@" + firstAddress() + ":0,count=" + std::to_string (n) + ",http=none", plant, error))
            return fail (error);

        devsim::SimPlant::raiseOpenFileLimit (devsim::SimPlant::filesNeeded (plant.size()) * 2);

        // The registry asks on loopback's broadcast address, which every shard of the plant hears.
        devsim::DeviceSimulator::Options o;
        o.udpAddress = "127.255.255.255";
        o.udpPort = 0;
        simulator = std::make_unique<devsim::PlantSimulator> (o);

        // The registry asks every device on one port: the first device's free port serves all.
        for (auto& device : plant)
        {
            device.tcpPort = tcpPort;
            const auto index = simulator->addDevice (device, &error);

            if (index < 0)
                return fail (device.address + ": " + error);

            tcpPort = simulator->getTcpPort (index);
            devices.push_back (device);
            simulator->withDevice (index, [this] (devsim::SimulatedDevice& d) { macs.push_back (d.getMac()); });
        }

        // The flood's hosts follow the plant: they take every connection and answer nothing,
        // neither requests nor discovery.
        if (special == Special::flood)
        {
            auto address = devices.back().address;

            for (int h = 0; h < numFloodHosts; ++h)
            {
                address = devsim::SimPlant::nextAddress (address);
                devsim::DeviceConfig host;
                host.kind = devsim::DeviceConfig::Kind::browser;
                host.address = address;
                host.tcpPort = tcpPort;
                host.httpPort = devsim::DeviceConfig::noWebPage;
                host.faults.silent = true;
                host.faults.udpSilent = true;

                if (simulator->addDevice (host, &error) < 0)
                    return fail (address + ": " + error);

                floodHosts.push_back (address);
            }
        }

        if (! simulator->start (&error))
            return fail (error);

        discoveryAddress = o.udpAddress;
        return true;
    }

    void startRegistry()
    {
        DeviceTree::Options o;
        o.devicePort = tcpPort;
        o.discoveryPort = simulator->getUdpPort();
        o.broadcastAddress = discoveryAddress;
        // Other programs on this machine change its network devices; such a report would make
        // the registry ask again and flatter the discovery figure.
        o.deviceEventSource = [] { return std::make_unique<DeviceEventSource>(); };
        onMessageThread ([this, o] {
            started = Clock::now();
            tree = std::make_unique<DeviceTree> (dialogs, o);
            display = std::make_unique<DeviceDisplay> (*tree, dialogs);
            display->rebuildDisplayTree();
        });
    }

    //==============================================================================
    bool isOnline (int device) const
    {
        auto node = tree->findDeviceNode (juce::String (macs[(size_t) device]));
        return node.isValid() && (bool) node[DeviceIds::Online_RO];
    }

    int countOnline() const
    {
        int online = 0;

        onMessageThread ([&] {
            for (int i = 0; i < n; ++i)
                online += isOnline (i) ? 1 : 0;
        });

        return online;
    }

    bool waitAllOnline (double limitSeconds)
    {
        const auto start = Clock::now();

        while (countOnline() < n)
        {
            if (secondsSince (start) > limitSeconds)
                return false;

            sleepFor (0.1);
        }

        return true;
    }

    struct Counts
    {
        long long requests = 0, connections = 0;
    };

    Counts simulatorCounts()
    {
        Counts c;

        for (int i = 0; i < n; ++i)
        {
            simulator->withDevice (i, [&c] (devsim::SimulatedDevice& d) { c.requests += d.requestCount; });
            c.connections += simulator->getAcceptedConnections (i);
        }

        return c;
    }

    //==============================================================================
    void discover()
    {
        // The registry asks once and takes one answer per tick. Every answer still queued
        // keeps the count rising; once it has stood still for a while nothing more comes.
        const double stillLimit = 5.0, hardLimit = 30.0 + n * 0.2 * 1.5;
        int online = 0;
        auto lastProgress = Clock::now();
        double lastArrival = 0;

        while (online < n && secondsSince (lastProgress) < stillLimit && secondsSince (started) < hardLimit)
        {
            sleepFor (0.05);
            const auto now = countOnline();

            if (now > online)
            {
                online = now;
                lastProgress = Clock::now();
                lastArrival = secondsSince (started);
            }
        }

        const auto counts = simulatorCounts();
        Figure f { "time to discover", lastArrival, counts.connections * net.connection + (double) counts.requests * net.roundTrip + net.roundTrip, false, {} };

        if (online < n)
        {
            char text[160];
            std::snprintf (text, sizeof (text), "never: %d of %d after %.1f s", online, n, lastArrival);
            f.note = text;
        }

        std::printf ("  discovery: %d of %d online after %.2f s (%lld connections, %lld requests)\n",
                     online, n, lastArrival, counts.connections, counts.requests);
        figures.push_back (f);
    }

    // Devices discovery never found are added by address, as a user would, so that the
    // supervision figures cover the whole plant.
    bool addTheRestByAddress()
    {
        int added = 0;

        onMessageThread ([&] {
            for (int i = 0; i < n; ++i)
            {
                if (! isOnline (i))
                {
                    connectByAddress (i);
                    ++added;
                }
            }
        });

        if (added > 0)
            std::printf ("  added by address: %d\n", added);

        if (! waitAllOnline (30))
            return fail ("only " + std::to_string (countOnline()) + " of " + std::to_string (n) + " devices are online");

        return true;
    }

    //==============================================================================
    void connectByAddress (int device)
    {
        tree->connectDevice (devices[(size_t) device].address, macs[(size_t) device], device % 2 == 0 ? "PLV2" : "NQP4");
    }

    /** One supervision round's requests, from the simulator's counts around a direct call.
        The polls run on the registry's workers, so the round is counted once they have all
        ended. A round of the registry's own timer may run beside it (the direct round then
        skips the devices it is polling, or the count takes in some of its requests): the
        median of three tries is taken.
    */
    long long requestsPerRound()
    {
        std::vector<long long> counts;

        for (int attempt = 0; attempt < 3; ++attempt)
        {
            Counts before;
            onMessageThread ([&] {
                before = simulatorCounts();
                tree->superviseDevices();
            });

            const auto start = Clock::now();
            int outstanding = 1;

            while (outstanding > 0 && secondsSince (start) < 10.0)
            {
                onMessageThread ([&] { outstanding = tree->getWorkers().getNumOutstanding(); });

                if (outstanding > 0)
                    sleepFor (0.002);
            }

            counts.push_back (simulatorCounts().requests - before.requests);
        }

        std::sort (counts.begin(), counts.end());
        return counts[counts.size() / 2];
    }

    /** Watches the message thread for the window; the faults are applied once the probe
        runs, so that the first round to meet them falls inside the window.
    */
    void measureWindow (const std::string& label, double extraPerExchange, const std::function<void()>& applyFaults)
    {
        sleepFor (0.6);   // the registry's own rhythm again before the window opens

        PlantProbe probe;
        onMessageThread ([&] { probe.start(); });

        if (applyFaults != nullptr)
            applyFaults();

        // The window closes once the round in progress at its end lets the message through.
        sleepFor (window);
        PlantProbe::Result result;
        onMessageThread ([&] { result = probe.stop(); });

        // Back to back, one supervision round costs its exchanges; twice a second.
        const auto roundFloor = (double) round * (net.roundTrip + extraPerExchange);
        figures.push_back ({ label + "longest message-thread stall", result.longestStall, roundFloor, false, {} });
        figures.push_back ({ label + "message-thread busy share", result.busyShare, roundFloor * 2.0, true, {} });

        std::printf ("  %s%lld requests per round; longest stall %s (longest busy stretch %s), busy %.1f %% of %.1f s (%d probe ticks)\n",
                     label.c_str(), round, formatValue (result.longestStall, false).c_str(),
                     formatValue (result.longestBusy, false).c_str(), result.busyShare * 100.0,
                     result.seconds, result.ticks);
    }

    void healthy()
    {
        // Hung or late devices take the same exchanges; asking them directly would only wait.
        round = requestsPerRound();
        measureWindow ("", 0.0, {});
    }

    void hung()
    {
        const auto numHung = std::max (1, n / 100);
        hungDevices.clear();

        for (int k = 0; k < numHung; ++k)
            hungDevices.push_back ((int) ((long long) k * n / numHung + (n / numHung) / 2));

        // One more device leaves the network altogether: its connection goes quiet and its
        // host completes no further connect, so every attempt waits for its timeout.
        vanishedDevice = n / 3;

        while (std::find (hungDevices.begin(), hungDevices.end(), vanishedDevice) != hungDevices.end())
            vanishedDevice = (vanishedDevice + 1) % n;

        // The hung devices answer nothing, so the network costs no more than without them.
        measureWindow ("with " + std::to_string (numHung) + " hung, 1 vanished: ", 0.0, [this] {
            for (auto i : hungDevices)
                simulator->withDevice (i, [] (devsim::SimulatedDevice& d) { d.faults.silent = true; });

            simulator->withDevice (vanishedDevice, [] (devsim::SimulatedDevice& d) { d.faults.vanished = true; });
        });

        auto faulty = hungDevices;
        faulty.push_back (vanishedDevice);

        for (auto i : hungDevices)
            simulator->withDevice (i, [] (devsim::SimulatedDevice& d) { d.faults.silent = false; });

        simulator->withDevice (vanishedDevice, [] (devsim::SimulatedDevice& d) { d.faults.vanished = false; });

        // They come back by themselves, at the next background attempt (30 s apart at most).
        const auto back = Clock::now();
        int recovered = 0;

        while (secondsSince (back) < 35.0)
        {
            recovered = 0;

            onMessageThread ([&] {
                for (auto i : faulty)
                    recovered += isOnline (i) ? 1 : 0;
            });

            if (recovered == (int) faulty.size())
                break;

            sleepFor (0.1);
        }

        std::printf ("  after the hung and vanished devices answer again: %d of %d online on their own after %.1f s\n",
                     recovered, (int) faulty.size(), secondsSince (back));

        onMessageThread ([&] {
            for (auto i : faulty)
                if (! isOnline (i))
                    connectByAddress (i);
        });
    }

    bool lateW9()
    {
        round = requestsPerRound();

        // Device 0 is a W9 (the plant's kinds take turns, W9 first).
        measureWindow ("one W9 100 ms late: ", 0.0, [this] {
            simulator->withDevice (0, [] (devsim::SimulatedDevice& d) { d.faults.lateMs = 100; });
        });

        simulator->withDevice (0, [] (devsim::SimulatedDevice& d) { d.faults.lateMs = 0; });
        return finish();
    }

    static constexpr int numFloodHosts = 40;
    static constexpr int floodAnswersPerSecond = 5000;

    /** Counts the requests a device receives and notes the longest time between two. */
    class PollWatch
    {
    public:
        PollWatch (devsim::PlantSimulator& sim, int deviceIndex) : simulator (sim), device (deviceIndex)
        {
            thread = std::thread ([this] { watch(); });
        }

        ~PollWatch() { stop(); }

        /** Stops watching; the longest pause, the one still open counted too. */
        double stop()
        {
            watching = false;

            if (thread.joinable())
                thread.join();

            return longest;
        }

    private:
        void watch()
        {
            long long last = -1;
            auto changed = Clock::now();

            while (watching.load())
            {
                long long count = 0;
                simulator.withDevice (device, [&count] (devsim::SimulatedDevice& d) { count = d.requestCount; });
                const auto now = Clock::now();

                if (count != last)
                {
                    last = count;
                    changed = now;
                }

                longest = std::max (longest, std::chrono::duration<double> (now - changed).count());
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        }

        devsim::PlantSimulator& simulator;
        const int device;
        std::atomic<bool> watching { true };
        double longest = 0;
        std::thread thread;
    };

    bool answerFlood()
    {
        // Browser devices (the plant's kinds take turns, W9 first): one falls silent, the
        // other is watched.
        constexpr int silenced = 1, watched = 3;

        devsim::AnswerFlood::Options o;
        o.sources = floodHosts;
        o.target = "127.0.0.1";   // where the registry's discovery socket listens
        onMessageThread ([&] { o.targetPort = tree->getDiscovery()->getPort(); });
        o.answersPerSecond = floodAnswersPerSecond;
        o.maxSeconds = window + 30.0;

        devsim::AnswerFlood flood (o);
        std::string error;

        if (! flood.start (&error))
            return fail ("the flood did not start: " + error);

        PlantProbe probe;
        onMessageThread ([&] { probe.start(); });
        PollWatch polls (*simulator, watched);
        const auto floodStart = Clock::now();

        sleepFor (2.0);
        simulator->withDevice (silenced, [] (devsim::SimulatedDevice& d) { d.faults.silent = true; });
        const auto silencedAt = Clock::now();
        double offlineAfter = -1;

        while (secondsSince (floodStart) < window + 2.0)
        {
            bool online = true;
            onMessageThread ([&] { online = isOnline (silenced); });

            if (! online && offlineAfter < 0)
                offlineAfter = secondsSince (silencedAt);

            sleepFor (0.01);
        }

        const auto longestPause = polls.stop();
        PlantProbe::Result stall;
        int mostRunning = 0;
        long long dropped = 0;
        onMessageThread ([&] {
            stall = probe.stop();
            mostRunning = tree->getWorkers().getNumDiscoveryRunning();
            dropped = tree->getDiscoveryProbes().getNumDropped();
        });

        const auto floodRunning = flood.isRunning();
        const auto sent = flood.getNumSent();
        flood.stop();
        simulator->withDevice (silenced, [] (devsim::SimulatedDevice& d) { d.faults.silent = false; });

        std::printf ("  flood: %lld answers in %.1f s from %d hosts that never answer (%.0f a second), %lld dropped, %d probes running at the end\n",
                     sent, secondsSince (floodStart), numFloodHosts, (double) sent / secondsSince (floodStart), dropped, mostRunning);

        if (offlineAfter < 0)
            std::printf ("  a device fallen silent during the flood: still online after %.1f s\n", secondsSince (silencedAt));
        else
            std::printf ("  a device fallen silent during the flood: stored offline after %.2f s (to hold: 5 s)\n", offlineAfter);

        std::printf ("  another device's polls: longest pause %.2f s (to hold: 1.5 s; one poll every 0.5 s)\n", longestPause);
        std::printf ("  message thread: longest stall %s (longest busy stretch %s), busy %.1f %%\n",
                     formatValue (stall.longestStall, false).c_str(), formatValue (stall.longestBusy, false).c_str(), stall.busyShare * 100.0);

        if (! floodRunning)
            return fail ("the flood ended before the window did");

        return finish();
    }

    void slow()
    {
        measureWindow ("replies 1 ms late: ", 0.001, [this] {
            for (int i = 0; i < n; ++i)
                simulator->withDevice (i, [] (devsim::SimulatedDevice& d) { d.faults.lateMs = 1; });
        });
    }

    //==============================================================================
    const int n;
    const double window;
    const NetworkCosts net;
    const Special special;

    ConfigFolder config;
    PrintingDialogs dialogs;
    std::unique_ptr<devsim::PlantSimulator> simulator;
    std::unique_ptr<DeviceTree> tree;
    std::unique_ptr<DeviceDisplay> display;
    std::vector<devsim::DeviceConfig> devices;
    std::vector<std::string> macs;
    std::vector<int> hungDevices;
    std::vector<std::string> floodHosts;
    int vanishedDevice = -1;
    std::string discoveryAddress;
    int tcpPort = 0;
    long long round = 0;
    Clock::time_point started;
};

//==============================================================================
void printTable (const std::vector<int>& sizes, const std::vector<std::vector<Figure>>& results)
{
    std::printf ("\n| figure |");

    for (auto n : sizes)
        std::printf (" N = %d | floor | ratio |", n);

    std::printf ("\n|---|");

    for (size_t i = 0; i < sizes.size(); ++i)
        std::printf ("---:|---:|---:|");

    std::printf ("\n");

    for (size_t row = 0; row < results.front().size(); ++row)
    {
        // Row names carry the hung count of the first size; the count differs by size.
        auto name = results.front()[row].name;

        if (name.rfind ("with ", 0) == 0 && name.find (" hung, 1 vanished: ") != std::string::npos)
            name = "with 1% hung and 1 vanished: " + name.substr (name.find (" vanished: ") + 11);
        else if (name.rfind ("replies 1 ms late: ", 0) == 0)
            name = "replies 1 ms late: " + name.substr (19);

        std::printf ("| %s |", name.c_str());

        for (const auto& figures : results)
        {
            const auto& f = figures[row];

            // Rounds whose exchanges alone take longer than the time there is cannot run
            // twice a second: the floor is then the whole thread, and the share needed is shown.
            auto floorText = formatValue (f.floor, f.isShare);
            const auto floor = f.isShare ? std::min (f.floor, 1.0) : f.floor;

            if (f.isShare && f.floor > 1.0)
                floorText = "100 % (" + floorText + " needed)";

            if (! f.note.empty())
                std::printf (" %s | %s | - |", f.note.c_str(), floorText.c_str());
            else
                std::printf (" %s | %s | %s |", formatValue (f.measured, f.isShare).c_str(),
                             floorText.c_str(), formatRatio (f.measured, floor).c_str());
        }

        std::printf ("\n");
    }
}

int usage()
{
    std::printf ("Usage: zvk_bench_plant [--devices N]... [--late-w9] [--flood] [--window SECONDS]\n"
                 "  --devices N     run a plant of N devices (repeatable; default 10, 100 and 1000)\n"
                 "  --late-w9       run 48 devices with one W9 answering 100 ms late (default: with\n"
                 "                  the default sizes)\n"
                 "  --flood         run 48 devices through a flood of 5,000 discovery answers a second\n"
                 "                  from hosts that never answer\n"
                 "  --window S      seconds each supervision figure is watched (default 10)\n");
    return 2;
}
}

int main (int argc, char** argv)
{
    std::vector<int> sizes;
    double window = 10.0;
    bool lateW9 = false, flood = false;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];

        if (arg == "--devices" && i + 1 < argc)
        {
            const auto n = std::atoi (argv[++i]);

            if (n < 1 || n > 5000)
                return usage();

            sizes.push_back (n);
        }
        else if (arg == "--late-w9")
        {
            lateW9 = true;
        }
        else if (arg == "--flood")
        {
            flood = true;
        }
        else if (arg == "--window" && i + 1 < argc)
        {
            window = std::atof (argv[++i]);

            if (window < 1.0 || window > 120.0)
                return usage();
        }
        else
        {
            return usage();
        }
    }

    if (sizes.empty() && ! lateW9 && ! flood)
    {
        sizes = { 10, 100, 1000 };
        lateW9 = true;
    }

    std::setvbuf (stdout, nullptr, _IOLBF, 0);   // progress shows while a long run goes on
    std::signal (SIGPIPE, SIG_IGN);
    juce::ScopedJuceInitialiser_GUI juce;
    LoopIdleMeter::watchThisThread();
    UdpDiscovery::confineToLoopback();

    const auto net = NetworkCosts::measure();

    if (net.roundTrip <= 0 || net.connection <= 0)
    {
        std::printf ("benchmark FAILED: the loopback floor could not be measured\n");
        return 1;
    }

    // The message thread runs the loop as the program's own does; the steps run beside it.
    std::atomic<bool> finished { false };
    bool ok = true;
    std::vector<std::vector<Figure>> results;
    std::vector<Figure> lateW9Figures;

    Courier theCourier;
    courier = &theCourier;

    std::thread conductor ([&] {
        PlantProbe::Calibration idle;
        PlantProbe probe;
        onMessageThread ([&] { probe.start(); });
        sleepFor (2.0);
        onMessageThread ([&] { idle = probe.calibration(); });

        std::printf ("Plant benchmark on %d cores: loopback round trip %s, loopback connection %s;\n"
                     "idle message loop with the 1 ms probe alone: median gap %s, longest %s, busy %.1f %%\n",
                     juce::SystemStats::getNumCpus(), formatValue (net.roundTrip, false).c_str(), formatValue (net.connection, false).c_str(),
                     formatValue (idle.medianGap, false).c_str(), formatValue (idle.longestGap, false).c_str(),
                     idle.idleBusyShare * 100.0);

        for (auto n : sizes)
        {
            PlantRun run (n, window, net);

            if (! run.run())
            {
                std::printf ("\nbenchmark FAILED for N = %d\n", n);
                ok = false;
                break;
            }

            results.push_back (run.figures);
        }

        if (ok && lateW9)
        {
            constexpr int lateW9Plant = 48;
            PlantRun run (lateW9Plant, window, net, PlantRun::Special::lateW9);

            if (run.run())
                lateW9Figures = run.figures;
            else
                ok = false;
        }

        if (ok && flood)
        {
            constexpr int floodPlant = 48;
            PlantRun run (floodPlant, window, net, PlantRun::Special::flood);
            ok = run.run();
        }

        onMessageThread ([&] { finished = true; });
    });

    while (! finished)
        juce::dispatchNextMessageOnSystemQueue (false);

    conductor.join();

    if (! ok)
        return 1;

    std::printf ("\nFloors: the same exchanges back to back over bare loopback sockets (one supervision round\n"
                 "for a stall, two rounds a second for the busy share; connections and requests the\n"
                 "simulator counted for discovery).\n");
    if (! results.empty())
        printTable (sizes, results);

    if (! lateW9Figures.empty())
    {
        std::printf ("\n| 48 devices, one W9 answering 100 ms late | measured | floor |\n|---|---:|---:|\n");

        // The first figure is discovery's; the window's follow.
        for (size_t i = 1; i < lateW9Figures.size(); ++i)
        {
            const auto& f = lateW9Figures[i];
            auto name = f.name.substr (std::string ("one W9 100 ms late: ").size());
            std::printf ("| %s | %s | %s |\n", name.c_str(), formatValue (f.measured, f.isShare).c_str(), formatValue (f.floor, f.isShare).c_str());
        }
    }

    return 0;
}
