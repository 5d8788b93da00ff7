#include "editors/w9/UpmixComponent.h"

namespace
{
struct KnobSpec
{
    const char* name;
    double minimum, maximum, step;
    int parameter;
};

// In the order of UpmixComponent::Knob.
// clang-format off
    const KnobSpec knobSpecs[UpmixComponent::numKnobs] =
    {
        { "Direct Sound",      -6.0,   6.0, 0.1,  2 },
        { "Front Ambience",    -6.0,   6.0, 0.1,  3 },
        { "Rear Ambience",     -6.0,   6.0, 0.1,  4 },
        { "Width",              0.0, 100.0, 1.0,  5 },
        { "Centre Divergence",  0.0, 100.0, 1.0,  6 },
        { "LR",                -6.0,   6.0, 0.1,  8 },
        { "Centre",            -6.0,   6.0, 0.1,  9 },
        { "LFE",               -6.0,   6.0, 0.1, 11 },
        { "LS/RS",             -6.0,   6.0, 0.1, 10 },
    };

    // The order of a tick's knob reads.
    const UpmixComponent::Knob knobReadOrder[] =
    {
        UpmixComponent::directSound, UpmixComponent::frontAmbience, UpmixComponent::rearAmbience,
        UpmixComponent::width, UpmixComponent::lsrsTrim, UpmixComponent::lrTrim,
        UpmixComponent::centreTrim, UpmixComponent::lfeTrim, UpmixComponent::centreDivergence,
    };
// clang-format on

constexpr int knobSize = 77;
constexpr int toggleSize = 11;
}

//==============================================================================
UpmixComponent::UpmixComponent()
    : W9MixerPage (2, 6)
{
    for (auto& k : knobSpecs)
        addKnob (k.name, k.minimum, k.maximum, k.step, k.parameter);

    addToggle();   // Upmix
    addToggle();   // Matrix
    addToggle();   // 5:0
    addToggle();   // 5:1
    addToggle ("ALERT");   // Bypass
}

UpmixComponent::~UpmixComponent()
{
    stopRefreshing();
}

void UpmixComponent::resized()
{
    // The left group hangs from the page's centre, the right group's two columns likewise.
    const auto w = getWidth();
    const auto left = w / 2 - 160;
    const auto right1 = w / 2 + 85, right2 = w / 2 + 215;
    const int upper = 56, lower = 169;

    // clang-format off
    const juce::Point<int> places[numKnobs] = {
        { left - 130, upper }, { left, upper }, { left + 130, upper },   // direct sound, front and rear ambience
        { left - 65, lower }, { left + 65, lower },   // width, centre divergence
        { right1, upper }, { right2, upper },   // LR, centre
        { right1, lower }, { right2, lower },   // LFE, LS/RS
    };
    // clang-format on

    for (int k = 0; k < numKnobs; ++k)
        getKnob (k).setBounds (places[k].x, places[k].y, knobSize, knobSize);

    getToggle (upmixToggle).setBounds (60, 9, toggleSize, toggleSize);
    getToggle (matrixToggle).setBounds (135, 9, toggleSize, toggleSize);
    getToggle (bypassToggle).setBounds (210, 9, toggleSize, toggleSize);
    getToggle (fiveOneToggle).setBounds (516, 9, toggleSize, toggleSize);
    getToggle (fiveZeroToggle).setBounds (576, 9, toggleSize, toggleSize);

    runningLamp.setBounds (100, 325, 11, 11);
    placeMeters (196, 390);
}

//==============================================================================
void UpmixComponent::buttonClicked (juce::Button* button)
{
    const auto on = button->getToggleState();

    if (button == &getToggle (upmixToggle))
    {
        writeParameter (mode, onOff (! on));
    }
    else if (button == &getToggle (matrixToggle))
    {
        writeParameter (mode, onOff (on));
    }
    else if (button == &getToggle (bypassToggle))
    {
        writeParameter (active, onOff (! on));
    }
    else if (button == &getToggle (fiveOneToggle))
    {
        getToggle (fiveZeroToggle).setToggleState (! on, juce::dontSendNotification);
        writeParameter (outputFormat, onOff (on));
    }
    else if (button == &getToggle (fiveZeroToggle))
    {
        getToggle (fiveOneToggle).setToggleState (! on, juce::dontSendNotification);
        writeParameter (outputFormat, onOff (! on));
    }
}

W9Page::Reader UpmixComponent::makeReader() const
{
    std::vector<int> knobsInOrder;

    for (auto knob : knobReadOrder)
        knobsInOrder.push_back (knobParameters ({ knob }).front());

    return [knobsInOrder] (W9Device& device, W9Readings& readings) {
        if (! readings.readLevels (device))
            return false;

        for (auto parameter : { (int) inputRouting, (int) outputRouting })
            readings.read (device, parameter);

        for (auto parameter : knobsInOrder)
            readings.read (device, parameter);

        for (auto parameter : { (int) outputFormat, (int) mode, (int) running, (int) active })
            readings.read (device, parameter);

        return true;
    };
}

void UpmixComponent::show (const W9Readings& readings)
{
    // The stereo input is channels 7 and 8 in the routings 2 and 4; the 5.1 output is channels
    // 3 to 8 in the routings 1 and 3.
    showInputLevels (readings, routingOffset (readings, inputRouting, 2, 4, 6));
    showOutputLevels (readings, routingOffset (readings, outputRouting, 1, 3, 2));

    for (auto knob : knobReadOrder)
        showKnob (readings, knob);

    // The LFE trim means something only with an LFE, which must have been read to say so.
    const auto withLfe = isSet (readings, outputFormat);
    showToggle (fiveZeroToggle, inverted (withLfe));
    showToggle (fiveOneToggle, withLfe);
    getKnob (lfeTrim).setActive (withLfe.value_or (false));

    const auto matrix = isSet (readings, mode);
    showToggle (matrixToggle, matrix);
    showToggle (upmixToggle, inverted (matrix));

    showRunning (readings.valueOf (running));

    showToggle (bypassToggle, inverted (isSet (readings, active)));
}
