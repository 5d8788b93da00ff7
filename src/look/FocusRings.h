#pragma once

#include "look/JuceGui.h"

/** Makes the control that has the keyboard focus visible: whatever takes the focus inside one
    of the program's windows gets the look and feel's focus ring for as long as it keeps it.
    Windows themselves (a dialog, the About box) get none.
*/
class FocusRings : private juce::FocusChangeListener
{
public:
    FocusRings();
    ~FocusRings() override;

private:
    void globalFocusChanged (juce::Component* focusedComponent) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocusRings)
};
