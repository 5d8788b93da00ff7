#pragma once

#include "editors/w9/W9MixerPage.h"

/** The "Downmix" page: the 5.1-to-stereo downmixer. Downmix type (Lo/Ro or Lt/Rt), adaptive
    equalisation, ambience mode, LFE on or off and five downmix levels; the six 5.1 input
    meters, the two stereo output meters and the running lamp. Polls every 50 ms while on
    screen.

    Lo/Ro and Lt/Rt (both parameter 257) do not switch each other: the next tick shows the pair
    the device reports. The ambience and LFE levels are read, and can be turned, only while
    their switch is on.
*/
class DownmixComponent : public W9MixerPage
{
public:
    /** The knobs in the order the page creates them. */
    enum Knob
    {
        lrLevel,
        centreLevel,
        lfeLevel,
        lsrsLevel,
        ambienceLevel,
        numKnobs
    };

    /** The toggles in the order the page creates them. */
    enum Toggle
    {
        loRoToggle,
        ltRtToggle,
        adaptiveEqToggle,
        ambienceToggle,
        lfeToggle,
        numToggles
    };

    // clang-format off
    enum Parameter
    {
        type            = 257,
        adaptiveEq      = 258,
        lfeOn           = 264,
        ambienceMode    = 265,
        running         = 266,
        inputRouting    = 1024,
        outputRouting   = 1025
    };
    // clang-format on

    DownmixComponent();
    ~DownmixComponent() override;

    void resized() override;

private:
    Reader makeReader() const override;
    void show (const W9Readings&) override;
    void buttonClicked (juce::Button*) override;

    /** Shows a switch and, while it is on, the level that belongs to it. */
    void showSwitchedKnob (const W9Readings&, int switchParameter, Toggle, Knob);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DownmixComponent)
};
