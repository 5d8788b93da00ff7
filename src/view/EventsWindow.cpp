#include "view/EventsWindow.h"

#include "look/RemoteColours.h"

EventsWindow::EventsWindow (const juce::File& logFolder, UserDialogs& dialogs, EventsComponent::Sources sources)
    : DocumentWindow ("Events", RemoteColours::navy, DocumentWindow::minimiseButton | DocumentWindow::closeButton, true),
      content (dialogs, std::move (sources)),
      follower (logFolder, [this] (std::shared_ptr<const EventLogReader::Result> snapshot) { follower.retire (content.setSnapshot (std::move (snapshot))); })
{
    setUsingNativeTitleBar (false);
    setTitleBarTextCentred (false);
    setContentNonOwned (&content, false);
    setResizable (true, true);
    setResizeLimits (640, 240, 4096, 4096);
    centreWithSize (1000, 520);
    setVisible (true);
}

EventsWindow::~EventsWindow()
{
    clearContentComponent();
}

void EventsWindow::closeButtonPressed()
{
    if (onClose != nullptr)
        onClose();
}

bool EventsWindow::keyPressed (const juce::KeyPress& key)
{
    // Reaches the window only when the control with the focus did not use the key: Escape in
    // the search box clears it first.
    if (key == juce::KeyPress (juce::KeyPress::escapeKey) || key == juce::KeyPress ('w', juce::ModifierKeys::ctrlModifier, 0))
    {
        closeButtonPressed();
        return true;
    }

    return DocumentWindow::keyPressed (key);
}
