#pragma once

#include "app/JuceGui.h"

/** A status lamp of the W9 editor pages: 0 a grey lamp (off), 1 a green lamp (on, healthy),
    2 a red cross (fault).
*/
class LedComponent : public juce::Component
{
public:
    enum State
    {
        off = 0,
        on = 1,
        fault = 2
    };

    LedComponent();
    ~LedComponent() override;

    /** Stores the state, clamped to 0..2, and repaints, whether or not it changed. */
    void setState (int newState);
    int getState() const noexcept { return state; }

    void paint (juce::Graphics&) override;

private:
    int state = on;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LedComponent)
};
