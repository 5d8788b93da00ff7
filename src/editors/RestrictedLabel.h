#pragma once

#include "look/JuceGui.h"

#include <functional>

/** A label whose in-place editor accepts at most 15 characters, each from a given set. */
class RestrictedLabel : public juce::Label
{
public:
    explicit RestrictedLabel (const juce::String& allowedCharacters);
    ~RestrictedLabel() override;

    int getMaximumLength() const noexcept { return maximumLength; }
    const juce::String& getAllowedCharacters() const noexcept { return allowedCharacters; }

    /** Called whenever the editor leaves out something typed or pasted: the characters outside
        the set (each once, in the order met), and whether characters were left out because the
        text was full.
    */
    std::function<void (const juce::String& refusedCharacters, bool wasFull)> onInputRefused;

protected:
    juce::TextEditor* createEditorComponent() override;

private:
    class Restriction;

    int maximumLength = 15;
    juce::String allowedCharacters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RestrictedLabel)
};
