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
void W9MixerPage::showInputLevels (const W9Readings& readings, int channelOffset)
{
    for (int n = 0; n < inputMeters.size(); ++n)
        inputMeters[n]->setLevel (readings.inputLevel (channelOffset + n));
}

void W9MixerPage::showOutputLevels (const W9Readings& readings, int channelOffset)
{
    for (int n = 0; n < outputMeters.size(); ++n)
        outputMeters[n]->setLevel (readings.outputLevel (channelOffset + n));
}

int W9MixerPage::routingOffset (const W9Readings& readings, int parameter, int itemA, int itemB, int channelOffset)
{
    const auto item = W9Device::toSelection (readings.get (parameter));
    return item == itemA || item == itemB ? channelOffset : 0;
}

void W9MixerPage::showKnob (const W9Readings& readings, int knob)
{
    knobs[knob]->showDeviceValue (readings.get (knobs[knob]->getParameterNumber()));
}

std::vector<int> W9MixerPage::knobParameters (std::initializer_list<int> knobIndexes) const
{
    std::vector<int> parameters;

    for (auto knob : knobIndexes)
        parameters.push_back (knobs[knob]->getParameterNumber());

    return parameters;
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
