#pragma once

#include "look/JuceGui.h"

/** A window of the program's own beside the main one (events, inventory): the program's title
    bar, resizable, centred when it opens. Its close button, Escape or Ctrl+W (when the control
    with the focus does not use the key) call onClose; the owner deletes the window, after that
    call has returned.
*/
class ToolWindow : public juce::DocumentWindow
{
public:
    /** Shows content, which must outlive the window or be cleared from it first. */
    ToolWindow (const juce::String& title, juce::Component& content, int width, int height);
    ~ToolWindow() override;

    std::function<void()> onClose;

    void closeButtonPressed() override;
    bool keyPressed (const juce::KeyPress&) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolWindow)
};
