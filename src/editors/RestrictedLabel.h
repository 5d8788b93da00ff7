#pragma once

#include "app/JuceGui.h"

/** A label whose in-place editor accepts at most 15 characters, each from a given set. */
class RestrictedLabel : public juce::Label
{
public:
    explicit RestrictedLabel (const juce::String& allowedCharacters);
    ~RestrictedLabel() override;

    int getMaximumLength() const noexcept { return maximumLength; }
    const juce::String& getAllowedCharacters() const noexcept { return allowedCharacters; }

protected:
    juce::TextEditor* createEditorComponent() override;

private:
    int maximumLength = 15;
    juce::String allowedCharacters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RestrictedLabel)
};
