#pragma once

#include "base/JuceCore.h"

#include <functional>
#include <unordered_set>

/** The answers that discovery hands on from devices not known yet. Each one is probed (the
    host is asked who it is) on the registry's workers, which takes up to a receive timeout
    when the host does not answer.

    A flood of such answers, from a host gone wrong or from many with made-up MAC texts, must
    take neither the workers nor memory: at most one answer per sender address is in hand at a
    time, and at most maxInHand in all; the others are dropped and counted. A spell of dropping
    is said once as it starts (on standard error and in the event log, through the owner's
    say function) and once more, with its count, when nothing has been dropped for quietMs.
*/
class DiscoveryProbes
{
public:
    /** Probes the answer from mac at ip; finished must be called (on the message thread) once
        its handling has ended.
    */
    using Probe = std::function<void (const juce::String& ipAddress, const juce::String& macAddress, std::function<void()> finished)>;

    /** Tells the user that a spell of dropping starts (a fault, naming the address of the
        first answer dropped, when known) or has ended.
    */
    using Say = std::function<void (const juce::String& ipAddress, const juce::String& text, bool starts)>;

    /** Room for a plant of a thousand devices answering one request at once, twice over. */
    static constexpr int defaultMaxInHand = 2048;

    /** A spell of dropping ends once nothing has been dropped for this long. */
    static constexpr juce::uint32 quietMs = 10000;

    DiscoveryProbes (Probe probe, Say say, int maxInHand = defaultMaxInHand);
    ~DiscoveryProbes();

    enum class Outcome
    {
        probed,
        dropped
    };

    /** An answer from a device not known yet, at nowMs (a millisecond counter). */
    Outcome admit (const juce::String& ipAddress, const juce::String& macAddress, juce::uint32 nowMs);

    /** Answers dropped before they got here (by the discovery socket's own bound) count too. */
    void noteDropped (int count, juce::uint32 nowMs);

    /** Ends a spell of dropping that has been quiet for quietMs. */
    void tick (juce::uint32 nowMs);

    int getNumInHand() const noexcept { return (int) sendersInHand.size(); }
    long long getNumDropped() const noexcept { return numDropped; }

private:
    void dropped (const juce::String& ipAddress, int count, juce::uint32 nowMs);

    Probe probe;
    Say say;
    const int maxInHand;
    std::unordered_set<juce::String> sendersInHand;
    long long numDropped = 0, droppedInSpell = 0;
    bool inSpell = false;
    juce::uint32 lastDropMs = 0;
    std::shared_ptr<bool> alive { std::make_shared<bool> (true) };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DiscoveryProbes)
};
