#include "look/FocusRings.h"

FocusRings::FocusRings()
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

FocusRings::~FocusRings()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void FocusRings::globalFocusChanged (juce::Component* focused)
{
    // JUCE draws the ring after telling its listeners, so marking the control here is in time.
    if (focused != nullptr && focused->getParentComponent() != nullptr)
        focused->setHasFocusOutline (true);
}
