#pragma once

#include "base/JuceCore.h"

#include <functional>
#include <map>

/** Brings known devices back that went offline without announcing themselves again: a
    switch rebooted, a cable re-plugged.

    Every known device whose node is offline is tried again at the address stored in its
    node, first after firstDelayMs, then after twice the last delay up to maxDelayMs, each
    delay varied by up to a fifth either way so that a whole plant does not come back in
    step. An attempt is the registry's normal probe of an answer at that address; the
    registry reports its end. A device that is online again is forgotten here until it next
    goes offline.
*/
class DeviceReconnector
{
public:
    /** Starts one attempt at ipAddress for the node of macAddress. */
    using Attempt = std::function<void (const juce::String& ipAddress, const juce::String& macAddress)>;

    static constexpr int firstDelayMs = 1000;
    static constexpr int maxDelayMs = 30000;
    static constexpr double jitter = 0.2;

    DeviceReconnector (juce::ValueTree registryTree, Attempt attempt);

    /** One look at the registry tree at time nowMs (a millisecond counter): due devices are tried. */
    void tick (juce::uint32 nowMs);

    /** The attempt started for macAddress has ended; the next one waits twice as long. */
    void attemptFinished (const juce::String& macAddress, juce::uint32 nowMs);

    /** The delay before the attempt after one that waited delayMs. */
    static int nextDelay (int delayMs) noexcept { return juce::jmin (maxDelayMs, delayMs * 2); }

    /** delayMs varied by up to the jitter either way. */
    int varied (int delayMs);

    /** How many devices wait for an attempt or are being tried; for tests. */
    int getNumScheduled() const noexcept { return (int) schedules.size(); }

    /** The delay the next attempt for macAddress waits (0 when none is scheduled); for tests. */
    int getDelay (const juce::String& macAddress) const;

private:
    struct Schedule
    {
        juce::uint32 due = 0;
        int delayMs = firstDelayMs;
        bool inFlight = false;
        bool seen = false;
    };

    static bool isWorthTrying (const juce::String& ipAddress);

    juce::ValueTree registryTree;
    Attempt attempt;
    std::map<juce::String, Schedule> schedules;
    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceReconnector)
};
