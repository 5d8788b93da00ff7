#pragma once

#include "look/ToolWindow.h"
#include "registry/EventLogFollower.h"
#include "view/EventsComponent.h"

/** The "Events" window: the event log's entries and the devices that want attention now.
    It reads the log's files in the given folder while it is open and follows new entries.
*/
class EventsWindow
{
public:
    EventsWindow (const juce::File& logFolder, UserDialogs& dialogs, EventsComponent::Sources sources);

    EventsComponent& getContent() noexcept { return content; }
    ToolWindow& getWindow() noexcept { return window; }

private:
    EventsComponent content;
    ToolWindow window { "Events", content, 1000, 520 };
    EventLogFollower follower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EventsWindow)
};
