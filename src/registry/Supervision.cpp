#include "registry/Supervision.h"

#include "comms/ZVKDevice.h"
#include "registry/DeviceIds.h"
#include "registry/DeviceMap.h"
#include "registry/DeviceWorkers.h"
#include "registry/EventLog.h"

#include <vector>

using namespace DeviceIds;

Supervision::Supervision (DeviceMap& d, DeviceWorkers& w, EventLog& e, NodeFinder finder, std::function<void()> after)
    : devices (d), workers (w), eventLog (e), findNode (std::move (finder)), afterEachPoll (std::move (after))
{
}

void Supervision::superviseDevices()
{
    // Listeners of what a poll sets off may change the map: walk a copy.
    const auto all = devices.all();

    std::vector<DeviceWorkers::Job> round;
    round.reserve (all.size());

    for (auto& device : all)
    {
        // A device that has not answered the last round yet is not asked again.
        auto& state = polls[device.get()];

        if (state.inHand)
            continue;

        state.inHand = true;

        round.push_back ([this, device]() -> DeviceWorkers::Completion {
            bool polled = false, answered = false;
            const auto started = juce::Time::getMillisecondCounterHiRes();

            // Someone else talking to the device (an editor, a transfer, a reconnect) is
            // not waited for: this round leaves its node as it is.
            if (const auto lock = device->tryLockExchanges(); lock.owns_lock())
            {
                polled = true;
                answered = device->pollStatus();
            }

            const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
            return [this, device, polled, answered, seconds] { pollFinished (device, polled, answered, seconds); };
        });
    }

    workers.runAll (std::move (round));
}

void Supervision::pollFinished (const std::shared_ptr<ZVKDevice>& device, bool polled, bool answered, double seconds)
{
    auto& state = polls[device.get()];
    state.inHand = false;
    afterEachPoll();

    // A device cleared away or replaced meanwhile says nothing about the node.
    if (devices.owningPointerFor (device.get()) == nullptr)
    {
        polls.erase (device.get());
        return;
    }

    if (! polled || devices.get (device->getMacAddress()) != device.get())
        return;

    if (pollObserver != nullptr)
        pollObserver->devicePolled (*device, seconds, answered);

    // Logged once, when it falls silent after answering or being filed; the polls that go
    // unanswered after that say nothing new. Being filed again starts afresh.
    if (! answered && state.answer != PollState::silent)
        eventLog.logEvent (*device, "Went offline", EventLog::fault);

    // Only a change is looked up and shown: with a whole plant online, finding every node
    // at every round would keep the message thread busy. So is the last answer's time: once
    // in each minute of the clock while it answers (every device in the same round, so that
    // the known-device file is written once a minute, not once per device), and as it falls
    // silent.
    state.answer = answered ? PollState::answered : PollState::silent;
    const auto now = juce::Time::currentTimeMillis();

    if (answered)
        state.lastAnswerMs = now;

    const bool lastSeenDue = answered ? now / lastSeenIntervalMs != state.lastShownAnswerMs / lastSeenIntervalMs && now - state.lastShownAnswerMs >= lastSeenMinimumGapMs
                                      : state.lastAnswerMs > state.lastShownAnswerMs;

    if (state.shown == state.answer && ! lastSeenDue)
        return;

    auto node = findNode (device->getMacAddress());

    if (! node.isValid())
        return;

    if (lastSeenDue)
    {
        state.lastShownAnswerMs = state.lastAnswerMs;
        node.setProperty (LastSeen, lastSeenText (juce::Time (state.lastAnswerMs)), nullptr);
    }

    if (state.shown != state.answer)
    {
        state.shown = state.answer;
        node.setProperty (Online_RO, answered, nullptr);
    }
}

juce::String Supervision::lastSeenText (juce::Time time)
{
    return time.formatted ("%Y-%m-%d %H:%M:%S");
}

bool Supervision::isShownOnline (const juce::String& macAddress) const
{
    auto* device = devices.get (macAddress);

    if (device == nullptr)
        return false;

    // A device filed for another device's arrival must not show online while silent (and so
    // keep its background reconnects from ever starting).
    const auto state = polls.find (device);
    return state == polls.end() || state->second.answer != PollState::silent;
}

void Supervision::deviceFiled (const ZVKDevice& device)
{
    // Filing writes its LastSeen: the next is due in a later minute of the clock.
    const auto now = juce::Time::currentTimeMillis();

    if (auto state = polls.find (&device); state != polls.end())
    {
        state->second.answer = PollState::unknown;
        state->second.shown = PollState::answered;
        state->second.lastAnswerMs = state->second.lastShownAnswerMs = now;
    }
    else
    {
        auto& fresh = polls[&device];
        fresh.lastAnswerMs = fresh.lastShownAnswerMs = now;
    }
}

void Supervision::objectGone (const ZVKDevice* device)
{
    if (auto state = polls.find (device); state != polls.end() && ! state->second.inHand)
        polls.erase (state);
}

void Supervision::forgetAll()
{
    for (auto it = polls.begin(); it != polls.end();)
        it = it->second.inHand ? std::next (it) : polls.erase (it);
}

void Supervision::nodeShows (const ZVKDevice* device, bool online)
{
    if (auto state = polls.find (device); state != polls.end())
        state->second.shown = online ? PollState::answered : PollState::silent;
}
