#include "look/ToolWindow.h"

#include "look/RemoteColours.h"

ToolWindow::ToolWindow (const juce::String& title, juce::Component& content, int width, int height)
    : DocumentWindow (title, RemoteColours::navy, DocumentWindow::minimiseButton | DocumentWindow::closeButton, true)
{
    setUsingNativeTitleBar (false);
    setTitleBarTextCentred (false);
    setContentNonOwned (&content, false);
    setResizable (true, true);
    setResizeLimits (640, 240, 4096, 4096);
    centreWithSize (width, height);
    setVisible (true);
}

ToolWindow::~ToolWindow()
{
    clearContentComponent();
}

void ToolWindow::closeButtonPressed()
{
    if (onClose != nullptr)
        onClose();
}

bool ToolWindow::keyPressed (const juce::KeyPress& key)
{
    // Reaches the window only when the control with the focus did not use the key: Escape in
    // a search box clears it first.
    if (key == juce::KeyPress (juce::KeyPress::escapeKey) || key == juce::KeyPress ('w', juce::ModifierKeys::ctrlModifier, 0))
    {
        closeButtonPressed();
        return true;
    }

    return DocumentWindow::keyPressed (key);
}
