#include "editors/w9/DownmixComponent.h"

namespace
{
struct KnobSpec
{
    const char* name;
    int parameter;
};

// In the order of DownmixComponent::Knob; every level runs from -12 to 0 in steps of 0.1.
// clang-format off
    const KnobSpec knobSpecs[DownmixComponent::numKnobs] =
    {
        { "L/R Downmix Level",            259 },
        { "C Downmix Level",              260 },
        { "LFE Downmix Level",            263 },
        { "Ls/Rs Downmix Level",          261 },
        { "Ls/Rs Ambience Downmix Level", 262 },
    };
// clang-format on

constexpr int knobSize = 77;
constexpr int toggleSize = 11;
}

//==============================================================================
DownmixComponent::DownmixComponent()
    : W9MixerPage (6, 2)
{
    for (auto& k : knobSpecs)
        addKnob (k.name, -12.0, 0.0, 0.1, k.parameter);

    for (int t = 0; t < numToggles; ++t)
        addToggle();

    runningLamp.setBounds (100, 346, 11, 11);
}

DownmixComponent::~DownmixComponent()
{
    stopRefreshing();
}

void DownmixComponent::resized()
{
    const auto anchor = getWidth() / 2 - 38;
    const int upper = 56, lower = 169;

    // clang-format off
    const juce::Point<int> places[numKnobs] = {
        { anchor - 130, upper }, { anchor, upper }, { anchor + 130, upper },   // L/R, C, LFE
        { anchor - 65, lower }, { anchor + 65, lower },   // Ls/Rs, Ls/Rs ambience
    };
    // clang-format on

    for (int k = 0; k < numKnobs; ++k)
        getKnob (k).setBounds (places[k].x, places[k].y, knobSize, knobSize);

    getToggle (loRoToggle).setBounds (60, 9, toggleSize, toggleSize);
    getToggle (ltRtToggle).setBounds (135, 9, toggleSize, toggleSize);
    getToggle (adaptiveEqToggle).setBounds (275, 9, toggleSize, toggleSize);
    getToggle (ambienceToggle).setBounds (440, 9, toggleSize, toggleSize);
    getToggle (lfeToggle).setBounds (585, 9, toggleSize, toggleSize);

    placeMeters (156, 430);
}

//==============================================================================
void DownmixComponent::buttonClicked (juce::Button* button)
{
    const auto on = button->getToggleState();

    if (button == &getToggle (loRoToggle))
        writeParameter (type, onOff (on));
    else if (button == &getToggle (ltRtToggle))
        writeParameter (type, onOff (! on));
    else if (button == &getToggle (adaptiveEqToggle))
        writeParameter (adaptiveEq, onOff (on));
    else if (button == &getToggle (ambienceToggle))
        writeParameter (ambienceMode, onOff (on));
    else if (button == &getToggle (lfeToggle))
        writeParameter (lfeOn, onOff (on));
}

void DownmixComponent::showSwitchedKnob (const W9Readings& readings, int switchParameter, Toggle toggle, Knob knob)
{
    // A switch that was not read leaves its level locked, as when it is off.
    const auto on = isSet (readings, switchParameter);
    showToggle (toggle, on);
    getKnob (knob).setActive (on.value_or (false));

    // A level that is switched off keeps the last value it showed.
    if (on.value_or (false))
        showKnob (readings, knob);
}

W9Page::Reader DownmixComponent::makeReader() const
{
    const auto levels = knobParameters ({ lrLevel, centreLevel, lsrsLevel });
    const auto ambience = knobParameters ({ ambienceLevel }).front();
    const auto lfe = knobParameters ({ lfeLevel }).front();

    return [levels, ambience, lfe] (W9Device& device, W9Readings& readings) {
        if (! readings.readLevels (device))
            return false;

        for (auto parameter : { (int) inputRouting, (int) outputRouting })
            readings.read (device, parameter);

        for (auto parameter : levels)
            readings.read (device, parameter);

        readings.read (device, type);
        readings.read (device, adaptiveEq);

        // A level that is switched off is not read.
        if (isSet (readings.read (device, ambienceMode)))
            readings.read (device, ambience);

        if (isSet (readings.read (device, lfeOn)))
            readings.read (device, lfe);

        readings.read (device, running);
        return true;
    };
}

void DownmixComponent::show (const W9Readings& readings)
{
    // The 5.1 input is channels 3 to 8 in the routings 1 and 3; the stereo output is channels
    // 7 and 8 in the routings 2 and 4.
    showInputLevels (readings, routingOffset (readings, inputRouting, 1, 3, 2));
    showOutputLevels (readings, routingOffset (readings, outputRouting, 2, 4, 6));

    for (auto knob : { lrLevel, centreLevel, lsrsLevel })
        showKnob (readings, knob);

    const auto loRo = isSet (readings, type);
    showToggle (loRoToggle, loRo);
    showToggle (ltRtToggle, inverted (loRo));

    showToggle (adaptiveEqToggle, isSet (readings, adaptiveEq));

    showSwitchedKnob (readings, ambienceMode, ambienceToggle, ambienceLevel);
    showSwitchedKnob (readings, lfeOn, lfeToggle, lfeLevel);

    showRunning (readings.valueOf (running));
}
