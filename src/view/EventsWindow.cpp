#include "view/EventsWindow.h"

EventsWindow::EventsWindow (const juce::File& logFolder, UserDialogs& dialogs, EventsComponent::Sources sources)
    : content (dialogs, std::move (sources)),
      follower (logFolder, [this] (std::shared_ptr<const EventLogReader::Result> snapshot) { follower.retire (content.setSnapshot (std::move (snapshot))); })
{
}
