#pragma once

#include "look/JuceGui.h"

/** A status lamp of the W9 editor pages: 0 a grey lamp (off), 1 a green lamp (on, healthy),
    2 a red cross (fault). A lamp whose value has not been read shows an empty ring instead,
    neither lit nor crossed, until its state is set.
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

    /** The grey of a lamp (or a W9 toggle or knob) whose value has not been read. */
    static inline const juce::Colour notReadColour { 0xffa0a0a0 };

    LedComponent();
    ~LedComponent() override;

    /** Stores the state, clamped to 0..2, and repaints, whether or not it changed. The lamp
        then shows it, if it showed "not read" before.
    */
    void setState (int newState);
    int getState() const noexcept { return state; }

    /** Shows that the lamp's value is not known (not read yet, or its read failed) until the
        next setState; the stored state is kept.
    */
    void showNotRead();
    bool isNotRead() const noexcept { return notRead; }

    void paint (juce::Graphics&) override;

private:
    int state = on;
    bool notRead = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LedComponent)
};
