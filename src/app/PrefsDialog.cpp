#include "app/PrefsDialog.h"

#include "registry/DeviceIds.h"

PrefsDialog::PrefsDialog (juce::ValueTree settingsTree)
    : Component ("PrefsDialog"),
      settings (settingsTree)
{
    panel = std::make_unique<juce::PropertyPanel>();
    juce::Array<juce::PropertyComponent*> rows;

    for (int i = 0; i < settings.getNumProperties(); ++i)
    {
        const auto name = settings.getPropertyName (i);
        auto* row = new juce::BooleanPropertyComponent (settings.getPropertyAsValue (name, nullptr),
                                                        name.toString(), {});
        row->setColour (juce::BooleanPropertyComponent::backgroundColourId, juce::Colour (0xffeeeeee));
        row->setPreferredHeight (24);
        rows.add (row);
    }

    panel->addProperties (rows);
    addAndMakeVisible (panel.get());

    closeButton = std::make_unique<juce::TextButton> ("Close");
    closeButton->setColour (juce::TextButton::buttonColourId, juce::Colour (0xffffffff));
    closeButton->addListener (this);
    addAndMakeVisible (closeButton.get());

    resetButton = std::make_unique<juce::TextButton> ("Reset Devices");
    resetButton->setColour (juce::TextButton::buttonColourId, juce::Colour (0xffffffff));
    resetButton->setColour (juce::TextButton::textColourOffId, juce::Colour (0xffff0000));
    resetButton->setColour (juce::TextButton::textColourOnId, juce::Colour (0xffff0000));
    resetButton->addListener (this);
    addAndMakeVisible (resetButton.get());

    setSize (400, 200);
}

PrefsDialog::~PrefsDialog()
{
    closeButton->removeListener (this);
    resetButton->removeListener (this);
}

void PrefsDialog::resized()
{
    panel->setBounds (getLocalBounds().withTrimmedBottom (40));
    closeButton->setBounds (getWidth() - 80, getHeight() - 30, 60, 24);
    resetButton->setBounds (20, getHeight() - 30, 100, 24);
}

void PrefsDialog::buttonClicked (juce::Button* button)
{
    if (button == closeButton.get())
    {
        if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
            window->exitModalState (1);
    }
    else if (button == resetButton.get())
    {
        // The registry answers at once with its confirmation and removes the command again.
        settings.setProperty (DeviceIds::ResetDeviceTree, true, nullptr);
    }
}
