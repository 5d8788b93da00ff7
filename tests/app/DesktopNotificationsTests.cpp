#include "app/DesktopNotifications.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <mutex>

namespace
{
EventLog::Entry entry (int n, const juce::String& message, int level = EventLog::fault)
{
    return { "W9", juce::String::formatted ("02-00-00-00-00-%02X", n), "10.0.0." + juce::String (n), "Studio " + juce::String (n), message, level };
}

juce::StringArray summaries (const std::vector<DesktopNotifications::Notice>& notices)
{
    juce::StringArray texts;
    for (const auto& n : notices)
        texts.add (n.summary);
    return texts;
}
}

//==============================================================================
TEST (DesktopNotificationsText, OfflineAndAlarmsAreNotifiedAndManyAtOnceAreSummedUp)
{
    // clang-format off
    struct Case { const char* message; int level; bool notified; };
    const Case cases[] = {
        { "Went offline",             EventLog::fault,    true },
        { "PSU 2 Fault",              EventLog::fault,    true },
        { "Video Reference Unlocked", EventLog::fault,    true },
        { "Audio Sync Unlocked",      EventLog::fault,    true },
        { "Came online",              EventLog::ordinary, false },
        { "PSU 2 On",                 EventLog::ordinary, false },
        { "Failed to connect",        EventLog::fault,    false },
        { "Came online in update mode", EventLog::fault,  false },
    };
    // clang-format on

    for (const auto& c : cases)
        EXPECT_EQ (DesktopNotifications::isNotified (entry (1, c.message, c.level)), c.notified) << c.message;

    const auto few = DesktopNotifications::noticesFor ({ entry (1, "Went offline"), entry (2, "PSU 1 Fault") });
    EXPECT_EQ (summaries (few), juce::StringArray ({ "Studio 1 went offline", "Studio 2: PSU 1 Fault" }));
    EXPECT_EQ (few[0].body, "10.0.0.1, 02-00-00-00-00-01");

    std::vector<EventLog::Entry> many;
    for (int n = 1; n <= 7; ++n)
        many.push_back (entry (n, n % 2 == 0 ? "Went offline" : "Audio Sync Unlocked"));

    const auto summed = DesktopNotifications::noticesFor (many);
    ASSERT_EQ (summed.size(), 1u);
    EXPECT_EQ (summed[0].summary, "7 devices went offline or raised an alarm");
    EXPECT_EQ (summed[0].body, "Studio 1, Studio 2, Studio 3, Studio 4, Studio 5 and 2 more. The Events window (Ctrl+E) lists them.");
}

TEST (DesktopNotificationsPace, OneNoticePerDeviceInItsSpellAndNoneWhileOff)
{
    std::mutex lock;
    std::vector<DesktopNotifications::Notice> sent;
    const auto sentSoFar = [&] {
        const std::lock_guard<std::mutex> guard (lock);
        return summaries (sent);
    };

    DesktopNotifications notifications ([&] (const DesktopNotifications::Notice& n, juce::String&) {
        const std::lock_guard<std::mutex> guard (lock);
        sent.push_back (n);
        return true;
    },
                                        50, 1500);

    // Off by default: nothing, and nothing kept for later.
    notifications.entryLogged (entry (1, "Went offline"));
    zvktest::pumpFor (200);
    notifications.setEnabled (true);
    zvktest::pumpFor (200);
    EXPECT_TRUE (sentSoFar().isEmpty());

    // One device flapping within its spell: the first is said, the rest not.
    for (int i = 0; i < 4; ++i)
        notifications.entryLogged (entry (1, i % 2 == 0 ? "Went offline" : "PSU 1 Fault"));
    notifications.entryLogged (entry (2, "Came online", EventLog::ordinary));

    ASSERT_TRUE (zvktest::pumpUntil ([&] { return sentSoFar().size() == 1; }, 3000));
    zvktest::pumpFor (300);
    EXPECT_EQ (sentSoFar(), juce::StringArray ("Studio 1 went offline"));

    // Four others at once: one notice sums them up; the first device is still in its spell.
    for (int n = 1; n <= 5; ++n)
        notifications.entryLogged (entry (n, "Went offline"));

    ASSERT_TRUE (zvktest::pumpUntil ([&] { return sentSoFar().size() == 2; }, 3000));
    EXPECT_EQ (sentSoFar()[1], "4 devices went offline or raised an alarm");

    // Its spell over, the device is said again.
    zvktest::pumpFor (1500);
    notifications.entryLogged (entry (1, "Audio Sync Unlocked"));
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return sentSoFar().size() == 3; }, 3000));
    EXPECT_EQ (sentSoFar()[2], "Studio 1: Audio Sync Unlocked");
}

//==============================================================================
namespace
{
/** A session bus and the desktop's notification service (dunst) of this test's own, on the
    display the test runs on.
*/
struct NotificationService
{
    juce::String busAddress;
    int busPid = 0;
    juce::ChildProcess dunst;
    bool ok = false;

    NotificationService()
    {
        juce::ChildProcess bus;

        if (! bus.start (juce::StringArray ({ "dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1" })))
            return;

        const auto lines = juce::StringArray::fromLines (bus.readAllProcessOutput().trim());
        bus.waitForProcessToFinish (5000);

        if (lines.size() < 2)
            return;

        busAddress = lines[0].trim();
        busPid = lines[1].trim().getIntValue();
        setenv ("DBUS_SESSION_BUS_ADDRESS", busAddress.toRawUTF8(), 1);
        ok = dunst.start (juce::StringArray ({ "dunst", "-config", "/dev/null" }), 0);

        // Ready once it answers for the service's name.
        ok = ok && zvktest::pumpUntil ([] { return run ({ "dunstctl", "count", "displayed" }).trim().containsOnly ("0123456789") && run ({ "dunstctl", "count", "displayed" }).trim().isNotEmpty(); }, 10000);
    }

    ~NotificationService()
    {
        dunst.kill();

        if (busPid > 0)
            ::kill (busPid, SIGTERM);
    }

    static juce::String run (const juce::StringArray& command)
    {
        juce::ChildProcess p;
        return p.start (command) ? p.readAllProcessOutput() : juce::String();
    }

    /** The summaries the service has shown, once each is closed into its history. */
    juce::StringArray shownSummaries() const
    {
        run ({ "dunstctl", "close-all" });
        juce::Thread::sleep (300);
        juce::StringArray found;
        const auto history = juce::JSON::parse (run ({ "dunstctl", "history" }));

        if (auto* data = history["data"].getArray(); data != nullptr && ! data->isEmpty())
            if (auto* list = (*data)[0].getArray())
                for (const auto& n : *list)
                    found.add (n["summary"]["data"].toString());

        return found;
    }
};
}

TEST (DesktopNotificationsService, ANoticeReachesTheDesktopsNotificationService)
{
    NotificationService service;
    ASSERT_TRUE (service.ok) << "no session bus or notification service could be started here";

    DesktopNotifications notifications (DesktopNotifications::desktopService(), 50, 60000);
    notifications.setEnabled (true);
    notifications.entryLogged (entry (9, "PSU 1 Fault"));

    ASSERT_TRUE (zvktest::pumpUntil ([&] { return service.shownSummaries().contains ("Studio 9: PSU 1 Fault"); }, 10000));
}
