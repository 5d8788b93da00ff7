#pragma once

// A 1 ms timer on the message thread that notes every gap between its own callbacks: the
// longest gap is the longest time the thread was not available. The busy share is the time
// the thread spent outside its event loop's waits (LoopIdleMeter).
#include "LoopIdleMeter.h"
#include "base/JuceCore.h"

#include <algorithm>
#include <chrono>
#include <vector>

class PlantProbe : private juce::Timer
{
public:
    /** How the probe ticks on a loop with nothing else to do. */
    struct Calibration
    {
        double medianGap = 0.001, longestGap = 0.001;
        double idleBusyShare = 0;   // the loop and the probe's own callbacks
    };

    struct Result
    {
        double longestStall = 0, busyShare = 0, seconds = 0;
        double longestBusy = 0;   // the longest stretch the thread spent out of its loop's waits
        int ticks = 0;
    };

    PlantProbe() = default;
    ~PlantProbe() override { stopTimer(); }

    void start()
    {
        gaps.clear();
        gaps.reserve (200000);
        started = last = Clock::now();
        idleAtStart = LoopIdleMeter::idleSoFar();
        LoopIdleMeter::resetLongestBusy();
        startTimer (1);
    }

    /** Stops the probe; the gap still open at this moment counts too. */
    Result stop()
    {
        stopTimer();
        const auto now = Clock::now();
        gaps.push_back (seconds (now - last));

        Result r;
        r.seconds = seconds (now - started);
        r.ticks = (int) gaps.size() - 1;

        for (auto g : gaps)
            r.longestStall = std::max (r.longestStall, g);

        const auto idle = seconds (LoopIdleMeter::idleSoFar() - idleAtStart);
        r.busyShare = r.seconds > 0 ? std::max (0.0, 1.0 - idle / r.seconds) : 0;
        r.longestBusy = seconds (LoopIdleMeter::longestBusySinceReset());
        return r;
    }

    /** Stops the probe and describes how it ticked: run it alone on the loop for this. */
    Calibration calibration()
    {
        Calibration c;
        auto sorted = gaps;
        const auto result = stop();

        if (sorted.empty())
            return c;

        std::sort (sorted.begin(), sorted.end());
        c.medianGap = sorted[sorted.size() / 2];
        c.longestGap = sorted.back();
        c.idleBusyShare = result.busyShare;
        return c;
    }

private:
    using Clock = std::chrono::steady_clock;

    static double seconds (Clock::duration d) { return std::chrono::duration<double> (d).count(); }

    void timerCallback() override
    {
        const auto now = Clock::now();
        gaps.push_back (seconds (now - last));
        last = now;
    }

    std::vector<double> gaps;
    Clock::time_point started, last;
    std::chrono::nanoseconds idleAtStart {};

    JUCE_DECLARE_NON_COPYABLE (PlantProbe)
};
