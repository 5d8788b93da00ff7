#include "app/DesktopNotifications.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include <libnotify/notify.h>

//==============================================================================
/** Shared by the object and its thread, so that a thread still waiting on the service when
    the program quits can be left to end on its own.
*/
struct DesktopNotifications::State
{
    Sender sender;
    int gatherMs = 1000, perDeviceMs = 60000;

    std::mutex lock;
    std::condition_variable wake;
    std::deque<EventLog::Entry> waiting;
    bool enabled = false, quitting = false, finished = false;
    bool failureSaid = false;

    // On the thread only.
    std::map<juce::String, juce::uint32> lastNotified;

    void run()
    {
        std::unique_lock<std::mutex> guard (lock);

        for (;;)
        {
            wake.wait (guard, [this] { return quitting || ! waiting.empty(); });

            if (quitting)
                break;

            // Entries that come together are gathered into one look.
            wake.wait_for (guard, std::chrono::milliseconds (gatherMs), [this] { return quitting; });

            if (quitting)
                break;

            std::vector<EventLog::Entry> batch (waiting.begin(), waiting.end());
            waiting.clear();
            guard.unlock();
            send (batch);
            guard.lock();
        }

        finished = true;
        wake.notify_all();
    }

    void send (const std::vector<EventLog::Entry>& batch)
    {
        const auto now = juce::Time::getMillisecondCounter();
        std::vector<EventLog::Entry> due;

        for (const auto& entry : batch)
        {
            const auto last = lastNotified.find (entry.macAddress);

            if (last != lastNotified.end() && now - last->second < (juce::uint32) perDeviceMs)
                continue;

            lastNotified[entry.macAddress] = now;
            due.push_back (entry);
        }

        for (const auto& notice : noticesFor (due))
        {
            juce::String error;

            if (! sender (notice, error) && ! failureSaid)
            {
                failureSaid = true;
                std::fprintf (stderr, "Desktop notifications cannot be shown: %s\n", error.toRawUTF8());
            }
        }
    }
};

//==============================================================================
DesktopNotifications::DesktopNotifications (Sender sender, int gatherMs, int perDeviceMs)
    : state (std::make_shared<State>())
{
    state->sender = std::move (sender);
    state->gatherMs = gatherMs;
    state->perDeviceMs = perDeviceMs;

    std::thread ([s = state] {
        juce::Thread::setCurrentThreadName ("Desktop notices");
        s->run();
    }).detach();
}

DesktopNotifications::~DesktopNotifications()
{
    std::unique_lock<std::mutex> guard (state->lock);
    state->quitting = true;
    state->wake.notify_all();

    // A service that does not answer is not waited for longer than this; the thread ends on
    // its own once its call returns, holding only the shared state.
    state->wake.wait_for (guard, std::chrono::milliseconds (500), [this] { return state->finished; });
}

void DesktopNotifications::setEnabled (bool shouldBeEnabled)
{
    const std::lock_guard<std::mutex> guard (state->lock);
    state->enabled = shouldBeEnabled;

    if (! shouldBeEnabled)
        state->waiting.clear();
}

bool DesktopNotifications::isEnabled() const
{
    const std::lock_guard<std::mutex> guard (state->lock);
    return state->enabled;
}

void DesktopNotifications::entryLogged (const EventLog::Entry& entry)
{
    if (! isNotified (entry))
        return;

    const std::lock_guard<std::mutex> guard (state->lock);

    if (! state->enabled || state->quitting)
        return;

    state->waiting.push_back (entry);
    state->wake.notify_all();
}

bool DesktopNotifications::isNotified (const EventLog::Entry& entry)
{
    if (entry.level != EventLog::fault)
        return false;

    const auto& m = entry.message;
    return m == "Went offline" || (m.startsWith ("PSU ") && m.endsWith (" Fault")) || m == "Video Reference Unlocked" || m == "Audio Sync Unlocked";
}

std::vector<DesktopNotifications::Notice> DesktopNotifications::noticesFor (const std::vector<EventLog::Entry>& entries)
{
    const auto nameOf = [] (const EventLog::Entry& e) { return e.name.isNotEmpty() ? e.name : e.ipAddress; };
    std::vector<Notice> notices;

    if ((int) entries.size() <= maxSeparate)
    {
        for (const auto& e : entries)
        {
            const auto summary = e.message == "Went offline" ? nameOf (e) + " went offline" : nameOf (e) + ": " + e.message;
            notices.push_back ({ summary, e.ipAddress + ", " + e.macAddress });
        }

        return notices;
    }

    juce::StringArray names;

    for (const auto& e : entries)
        names.addIfNotAlreadyThere (nameOf (e));

    const int shown = juce::jmin (5, names.size());
    auto body = names.joinIntoString (", ", 0, shown);

    if (names.size() > shown)
        body << " and " << (names.size() - shown) << " more";

    notices.push_back ({ juce::String (names.size()) + " devices went offline or raised an alarm", body + ". The Events window (Ctrl+E) lists them." });
    return notices;
}

//==============================================================================
DesktopNotifications::Sender DesktopNotifications::desktopService()
{
    return [] (const Notice& notice, juce::String& error) {
        if (! notify_is_initted() && ! notify_init ("ZVK Remote"))
        {
            error = "the notification library could not start";
            return false;
        }

        auto* n = notify_notification_new (notice.summary.toRawUTF8(), notice.body.toRawUTF8(), "dialog-warning");
        notify_notification_set_urgency (n, NOTIFY_URGENCY_CRITICAL);
        GError* failure = nullptr;
        const bool shown = notify_notification_show (n, &failure);

        if (! shown)
            error = failure != nullptr ? juce::String::fromUTF8 (failure->message) : juce::String ("no notification service answered");

        if (failure != nullptr)
            g_error_free (failure);

        g_object_unref (G_OBJECT (n));
        return shown;
    };
}
