#include "editors/w9/W9Editor.h"

W9Editor::W9Editor (const juce::String& name, juce::ValueTree deviceNode, W9Device* device, DeviceWorkers* workers)
    : DeviceEditor (name, deviceNode),
      component (std::make_unique<W9Component> (device, workers))
{
    addAndMakeVisible (*component);

    // An editor without a device keeps its frame hidden.
    component->setVisible (device != nullptr);
    setSize (editorWidth, editorHeight);
}

W9Editor::~W9Editor()
{
    component.reset();
}

void W9Editor::resized()
{
    component->setBounds (getLocalBounds());
}
