#include "editors/DeviceEditor.h"

DeviceEditor::DeviceEditor (const juce::String& name, juce::ValueTree deviceNode)
    : Component (name),
      node (deviceNode)
{
    setVisible (true);
}

DeviceEditor::~DeviceEditor() = default;

void DeviceEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xffffffff));
}
