#pragma once

#include "look/JuceGui.h"

/** A label whose editor takes at most three decimal digits: one octet of an address. */
class NumericLabel : public juce::Label
{
public:
    NumericLabel() = default;

protected:
    juce::TextEditor* createEditorComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NumericLabel)
};
