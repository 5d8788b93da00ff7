#pragma once

#include "look/JuceGui.h"

/** The content of a device's editor window. It keeps the device's node of the display tree,
    which the main content repoints at the new copy after every rebuild of that tree.
*/
class DeviceEditor : public juce::Component
{
public:
    DeviceEditor (const juce::String& name, juce::ValueTree node);
    ~DeviceEditor() override;

    juce::ValueTree getNode() const { return node; }
    void setNode (juce::ValueTree newNode) { node = newNode; }

    void paint (juce::Graphics& g) override;

private:
    juce::ValueTree node;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceEditor)
};
