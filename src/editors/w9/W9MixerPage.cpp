#include "editors/w9/W9MixerPage.h"

#include "editors/W9LookAndFeel.h"

W9MixerPage::W9MixerPage (int numInputMeters, int numOutputMeters)
    : W9Page (50)
{
    for (int n = 0; n < numInputMeters; ++n)
        addAndMakeVisible (inputMeters.add (new BargraphComponent()));

    for (int n = 0; n < numOutputMeters; ++n)
        addAndMakeVisible (outputMeters.add (new BargraphComponent()));

    runningLamp.setState (LedComponent::on);
    runningLamp.showNotRead();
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
    showToggle (toggles.size() - 1, std::nullopt);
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
    if (const auto value = readings.valueOf (knobs[knob]->getParameterNumber()))
        knobs[knob]->showDeviceValue (*value);
    else
        knobs[knob]->showNotRead();
}

void W9MixerPage::showToggle (int index, std::optional<bool> on)
{
    auto& toggle = *toggles[index];

    if (on.has_value())
        toggle.setToggleState (*on, juce::dontSendNotification);

    W9LookAndFeel::setNotRead (toggle, ! on.has_value());
    toggle.setEnabled (on.has_value());
}

std::optional<bool> W9MixerPage::isSet (const W9Readings& readings, int parameter)
{
    if (const auto value = readings.valueOf (parameter))
        return isSet (*value);

    return std::nullopt;
}

std::vector<int> W9MixerPage::knobParameters (std::initializer_list<int> knobIndexes) const
{
    std::vector<int> parameters;

    for (auto knob : knobIndexes)
        parameters.push_back (knobs[knob]->getParameterNumber());

    return parameters;
}

void W9MixerPage::showRunning (std::optional<float> value)
{
    if (value.has_value())
        runningLamp.setState (W9Device::toSelection (*value) == 1 ? LedComponent::on : LedComponent::fault);
    else
        runningLamp.showNotRead();
}

//==============================================================================
void W9MixerPage::sliderValueChanged (juce::Slider* slider)
{
    if (auto* knob = dynamic_cast<W9Knob*> (slider))
        writeParameter (knob->getParameterNumber(), knob->getParameterValue());
}
