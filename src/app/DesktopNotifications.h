#pragma once

#include "registry/EventLog.h"

#include <memory>

/** Desktop notifications of devices going offline or raising an alarm, through the desktop's
    notification service. At most one per device a minute; when several come at once (within
    a second of each other) one notification sums them up.

    Nothing here waits on the service from the thread that logged the entry: the notices are
    sent from a thread of their own, and quitting never waits for a service that hangs.
*/
class DesktopNotifications : public EventLog::Listener
{
public:
    /** One notification as the service shows it. */
    struct Notice
    {
        juce::String summary, body;
    };

    /** Shows a notice; false with a reason when it could not. Called on the notices' thread. */
    using Sender = std::function<bool (const Notice&, juce::String& error)>;

    /** Sends through the desktop's notification service (libnotify). */
    static Sender desktopService();

    explicit DesktopNotifications (Sender sender = desktopService(), int gatherMs = 1000, int perDeviceMs = 60000);
    ~DesktopNotifications() override;

    /** Off by default: nothing is sent, and entries made meanwhile are not kept. */
    void setEnabled (bool shouldBeEnabled);
    bool isEnabled() const;

    /** Looks at an entry of the event log; any thread. */
    void entryLogged (const EventLog::Entry& entry) override;

    /** True for the entries notified: a device going offline, or raising an alarm. */
    static bool isNotified (const EventLog::Entry& entry);

    /** The notices for entries that came together, after the per-device limit: one each, or
        one that sums them up when there are more than maxSeparate.
    */
    static std::vector<Notice> noticesFor (const std::vector<EventLog::Entry>& entries);

    static constexpr int maxSeparate = 3;

private:
    struct State;
    std::shared_ptr<State> state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DesktopNotifications)
};
