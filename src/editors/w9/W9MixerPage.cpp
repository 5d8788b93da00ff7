#include "editors/w9/W9MixerPage.h"

W9MixerPage::W9MixerPage (int numInputMeters, int numOutputMeters)
    : W9Page (50)
{
    for (int n = 0; n < numInputMeters; ++n)
        addAndMakeVisible (inputMeters.add (new BargraphComponent()));

    for (int n = 0; n < numOutputMeters; ++n)
        addAndMakeVisible (outputMeters.add (new BargraphComponent()));

    runningLamp.setState (LedComponent::on);
    addAndMakeVisible (runningLamp);
}

W9MixerPage::~W9MixerPage()
{
    stopRefreshing();

    for (auto* knob : knobs)
        knob->removeListener (this);

    for (auto* toggle : toggles)
        toggle->removeListener (this);
}

void W9MixerPage::addKnob (const juce::String& name, double minimum, double maximum, double step, int parameter)
{
    auto* knob = knobs.add (new W9Knob (name, minimum, maximum, step, parameter));
    addAndMakeVisible (knob);
    knob->addListener (this);
}

void W9MixerPage::addToggle (const juce::String& name)
{
    auto* toggle = toggles.add (new juce::ToggleButton());
    toggle->setName (name);
    addAndMakeVisible (toggle);
    toggle->addListener (this);
}

void W9MixerPage::placeMeters (int inputX, int outputX)
{
    for (int n = 0; n < inputMeters.size(); ++n)
        inputMeters[n]->setBounds (inputX + 20 * n, 300, 12, 90);

    for (int n = 0; n < outputMeters.size(); ++n)
        outputMeters[n]->setBounds (outputX + 20 * n, 300, 12, 90);
}

//==============================================================================
bool W9MixerPage::readLevels (W9Device& device, Levels& levels)
{
    return device.readParameterBlock (0, levels.inputs) && device.readParameterBlock (1, levels.outputs);
}

void W9MixerPage::showInputLevels (const Levels& levels, int channelOffset)
{
    for (int n = 0; n < inputMeters.size(); ++n)
        inputMeters[n]->setLevel (W9Device::blockValue (levels.inputs, channelOffset + n));
}

void W9MixerPage::showOutputLevels (const Levels& levels, int channelOffset)
{
    for (int n = 0; n < outputMeters.size(); ++n)
        outputMeters[n]->setLevel (W9Device::blockValue (levels.outputs, channelOffset + n));
}

float W9MixerPage::read (W9Device& device, int parameter)
{
    float value = 0.0f;
    device.readParameter (parameter, value);
    return value;
}

int W9MixerPage::routingOffset (W9Device& device, int parameter, int itemA, int itemB, int channelOffset)
{
    const auto item = W9Device::toSelection (read (device, parameter));
    return item == itemA || item == itemB ? channelOffset : 0;
}

void W9MixerPage::readKnob (W9Device& device, int knob)
{
    knobs[knob]->showDeviceValue (read (device, knobs[knob]->getParameterNumber()));
}

void W9MixerPage::showRunning (float value)
{
    runningLamp.setState (W9Device::toSelection (value) == 1 ? LedComponent::on : LedComponent::fault);
}

void W9MixerPage::setKnobActive (W9Knob& knob, bool active)
{
    knob.setEnabled (active);
    knob.setAlpha (active ? 1.0f : 0.2f);
}

//==============================================================================
void W9MixerPage::sliderValueChanged (juce::Slider* slider)
{
    if (auto* knob = dynamic_cast<W9Knob*> (slider))
        writeParameter (knob->getParameterNumber(), knob->getParameterValue());
}
