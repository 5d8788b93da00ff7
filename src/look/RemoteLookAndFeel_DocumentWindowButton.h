#pragma once

#include "look/JuceGui.h"

/** A title-bar button of RemoteLookAndFeel: a plain dark shape, without a disc behind it. */
class RemoteLookAndFeel_DocumentWindowButton : public juce::Button
{
public:
    /** normalShape and toggledShape are drawn scaled to the button; toggledShape while the
        button is toggled (the maximise button of a maximised window).
    */
    RemoteLookAndFeel_DocumentWindowButton (const juce::String& name, juce::Colour colour,
                                            const juce::Path& normalShape, const juce::Path& toggledShape);
    ~RemoteLookAndFeel_DocumentWindowButton() override;

    juce::Colour getColour() const noexcept { return colour; }

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Colour colour;
    juce::Path normalShape, toggledShape;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RemoteLookAndFeel_DocumentWindowButton)
};
