#pragma once

#include "registry/EventLogFollower.h"
#include "view/EventsComponent.h"

/** The "Events" window: the event log's entries and the devices that want attention now.
    It reads the log's files in the given folder while it is open and follows new entries.
    Its close button, Escape or Ctrl+W call onClose; the owner deletes the window.
*/
class EventsWindow : public juce::DocumentWindow
{
public:
    EventsWindow (const juce::File& logFolder, UserDialogs& dialogs, EventsComponent::Sources sources);
    ~EventsWindow() override;

    EventsComponent& getContent() noexcept { return content; }

    std::function<void()> onClose;

    void closeButtonPressed() override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    EventsComponent content;
    EventLogFollower follower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EventsWindow)
};
