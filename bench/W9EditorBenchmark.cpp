// The W9 editor against a simulated W9 that answers every request late (100 ms by default), on
// loopback: how long the message thread is held at a stretch, and its busy share, while a page
// ticks. Each page is watched twice: with its exchanges in place on the message thread, and on
// device workers as the program runs them. A 1 ms probe timer notes the longest gap between its
// callbacks; the busy share is the time the thread spent outside its event loop's waits.
// Usage: zvk_bench_w9_editor [seconds per run] [late ms] [both|in-place|workers]
// (run it under xvfb-run). A page ticking in place holds the loop so long that a run of a few
// seconds takes a minute or two to end.
// A run in which the simulator reports a protocol violation prints FAILED and exits with 1.
#include "DeviceSimulator.h"
#include "LoopIdleMeter.h"
#include "PlantProbe.h"
#include "comms/W9EthernetDevice.h"
#include "editors/w9/W9Editor.h"
#include "registry/DeviceWorkers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace juce
{
// The message loop's own step (juce_events): what MessageManager::runDispatchLoop repeats.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
int failed (const std::string& why)
{
    std::printf ("\nbenchmark FAILED: %s\n", why.c_str());
    return 1;
}

long long requestCount (devsim::DeviceSimulator& simulator)
{
    long long n = 0;
    simulator.withDevice (0, [&n] (devsim::SimulatedDevice& d) { n = d.requestCount; });
    return n;
}

/** Runs the message loop's own step until done() or the time is up: a step waits in the loop's
    poll, so that the idle meter sees the waits. The end comes as a message posted by a thread of
    its own, which also runs atTimeUp: while a page ticks in place, JUCE's message queue never
    runs dry (every tick outlasts the page's interval, so the next timer message is always
    there), control never comes back here, and a timer of ours would never be called.
*/
bool runLoopUntil (const std::function<bool()>& done, double seconds, const std::function<void()>& atTimeUp = {})
{
    std::mutex lock;
    std::condition_variable stop;
    bool finished = false, ranOut = false;
    std::atomic<bool> posted { false };

    std::thread alarm ([&] {
        std::unique_lock<std::mutex> l (lock);

        if (! stop.wait_for (l, std::chrono::duration<double> (seconds), [&] { return finished; }))
        {
            posted = true;
            juce::MessageManager::callAsync ([&] {
                ranOut = true;

                if (atTimeUp != nullptr)
                    atTimeUp();
            });
        }
    });

    // The checks run after every message (a worker's result is one).
    while (! done() && ! ranOut)
        juce::dispatchNextMessageOnSystemQueue (false);

    {
        const std::lock_guard<std::mutex> l (lock);
        finished = true;
    }

    stop.notify_all();
    alarm.join();

    // The alarm's message refers to this frame: it has to have run before the frame goes.
    while (posted && ! ranOut)
        juce::dispatchNextMessageOnSystemQueue (false);

    return ! ranOut || done();
}
}

int main (int argc, char** argv)
{
    const auto seconds = argc > 1 ? std::clamp (std::atof (argv[1]), 1.0, 60.0) : 4.0;
    const auto lateMs = argc > 2 ? std::clamp (std::atoi (argv[2]), 0, 2000) : 100;
    const std::string modes = argc > 3 ? argv[3] : "both";
    const bool inPlace = modes != "workers", onTheWorkers = modes != "in-place";

    std::setvbuf (stdout, nullptr, _IOLBF, 0);   // each run's line shows as it ends
    juce::ScopedJuceInitialiser_GUI gui;
    LoopIdleMeter::watchThisThread();

    devsim::DeviceSimulator::Options options;
    options.udpPort = -1;
    devsim::DeviceSimulator simulator (options);
    std::string error;

    if (simulator.addDevice ("w9@127.0.0.1:0", &error) < 0 || ! simulator.start (&error))
        return failed ("cannot start the simulator: " + error);

    DeviceWorkers workers (4);
    auto device = std::make_shared<W9EthernetDevice> ("127.0.0.1", "", simulator.getTcpPort (0));

    if (! device->isConnected())
        return failed ("cannot connect to the simulator");

    // An idle loop with the probe alone, for scale.
    {
        PlantProbe probe;
        probe.start();
        runLoopUntil ([] { return false; }, 0.5);
        const auto idle = probe.calibration();
        std::printf ("idle loop, probe alone: median gap %.1f ms, longest %.1f ms, busy %.1f %%\n",
                     1e3 * idle.medianGap, 1e3 * idle.longestGap, 100.0 * idle.idleBusyShare);
    }

    simulator.command ("fault 0 late:" + std::to_string (lateMs));
    std::printf ("simulated W9 answering %d ms late, %.0f s per run\n\n", lateMs, seconds);

    const struct
    {
        const char* name;
        int tab;
    } pages[] = { { "Status", W9Component::statusTab }, { "Upmix", W9Component::upmixTab }, { "Presets", W9Component::presetsTab } };

    for (auto& page : pages)
    {
        for (const bool onWorkers : { false, true })
        {
            if (! (onWorkers ? onTheWorkers : inPlace))
                continue;

            const auto before = requestCount (simulator);
            PlantProbe probe;
            PlantProbe::Result result;

            {
                W9Editor editor ({}, {}, device.get(), onWorkers ? &workers : nullptr);
                editor.getComponent().setCurrentTabIndex (page.tab);

                probe.start();
                runLoopUntil ([] { return false; }, seconds, [&] {
                    result = probe.stop();

                    for (int tab = 0; tab < W9Component::numTabs; ++tab)
                        editor.getComponent().getPage (tab).stopRefreshing(); });
            }

            // A tick still out on a worker ends there; its result is dropped.
            if (! runLoopUntil ([&] { return workers.getNumOutstanding() == 0; }, 10.0))
                return failed ("the workers did not come back");

            if (! device->isConnected())
                return failed ("the device dropped its connection");

            std::printf ("%-8s %-26s longest message-thread stall %7.1f ms (busy stretch %7.1f ms), busy %5.1f %% of %.1f s, %lld requests\n", page.name,
                         onWorkers ? "exchanges on the workers:" : "exchanges in place:", 1e3 * result.longestStall,
                         1e3 * result.longestBusy, 100.0 * result.busyShare, result.seconds, requestCount (simulator) - before);
        }
    }

    if (const auto violations = simulator.getViolationCount(); violations > 0)
        return failed ("the simulator saw " + std::to_string (violations) + " protocol violations:\n" + simulator.command ("violations"));

    workers.stop();
    device.reset();
    simulator.stop();
    std::printf ("\nsimulator protocol violations: 0\n");
    return 0;
}
