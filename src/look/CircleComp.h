#pragma once

#include "look/JuceGui.h"

/** One circle of the About box's emblem: white with a dark grey outline. */
class CircleComp : public juce::Component
{
public:
    CircleComp() = default;
    ~CircleComp() override = default;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CircleComp)
};
