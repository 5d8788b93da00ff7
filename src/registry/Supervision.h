#pragma once

#include "base/JuceCore.h"
#include "registry/PollObserver.h"

#include <functional>
#include <memory>
#include <unordered_map>

class DeviceMap;
class DeviceWorkers;
class EventLog;
class ZVKDevice;

/** The supervision poll: every device is polled on the workers each round, and its node's
    Online_RO follows the answers. A device whose last poll is still running is left out of a
    round; a poll that finds someone else talking to the device skips that round. A device that
    falls silent is logged once ("Went offline").
*/
class Supervision
{
public:
    using NodeFinder = std::function<juce::ValueTree (const juce::String& macAddress)>;

    Supervision (DeviceMap& devices, DeviceWorkers& workers, EventLog& eventLog, NodeFinder findNode,
                 std::function<void()> afterEachPoll);

    /** Hands one round of polls to the workers (message thread). */
    void superviseDevices();

    /** Whether the device has an object and its last poll, if any since it was filed, was answered. */
    bool isShownOnline (const juce::String& macAddress) const;

    /** The device has just answered and been filed: whatever its last poll said is past. */
    void deviceFiled (const ZVKDevice& device);

    /** An object left the map; its state goes too unless its last poll is still out. */
    void objectGone (const ZVKDevice* device);

    /** Every device was forgotten. */
    void forgetAll();

    /** The device's node now shows it online or not, whoever set it. */
    void nodeShows (const ZVKDevice* device, bool online);

    /** A device online writes its last answer's time on its node once in each such spell of
        the clock (a minute); the time of its last answer is written when it goes silent.
    */
    static constexpr juce::int64 lastSeenIntervalMs = 60000;

    /** ... and never sooner than this after the last time written (filing writes one). */
    static constexpr juce::int64 lastSeenMinimumGapMs = 10000;

    /** One observer of the polls' results, not owned; null removes it. */
    void setPollObserver (PollObserver* observer) noexcept { pollObserver = observer; }

    /** The time as a node's LastSeen holds it. */
    static juce::String lastSeenText (juce::Time time);

private:
    void pollFinished (const std::shared_ptr<ZVKDevice>& device, bool polled, bool answered, double seconds);

    /** Where a device's polls stand: one running, its last answer, and what its node shows. */
    struct PollState
    {
        enum Answer
        {
            unknown,   // not polled since it was filed
            answered,
            silent
        };

        bool inHand = false;
        Answer answer = unknown;
        Answer shown = unknown;

        // When it last answered, and when that was last written on its node (ms since 1970).
        juce::int64 lastAnswerMs = 0, lastShownAnswerMs = 0;
    };

    DeviceMap& devices;
    DeviceWorkers& workers;
    EventLog& eventLog;
    NodeFinder findNode;
    std::function<void()> afterEachPoll;
    std::unordered_map<const ZVKDevice*, PollState> polls;
    PollObserver* pollObserver = nullptr;

    JUCE_DECLARE_NON_COPYABLE (Supervision)
};
