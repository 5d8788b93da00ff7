#pragma once

#include "editors/w9/W9MixerPage.h"

/** The "Upmix" page: the stereo-to-5.1 upmixer. Mode (upmix or matrix), bypass, output format
    (5.1 or 5.0), five shaping knobs and four output trims; the two stereo input meters, the six
    5.1 output meters and the running lamp. Polls every 50 ms while on screen.

    Upmix and Matrix (both parameter 1) do not switch each other: the next tick shows the pair
    the device reports. 5:1 and 5:0 (parameter 12) do, at once, and the LFE trim can only be
    turned while 5:1 is on.
*/
class UpmixComponent : public W9MixerPage
{
public:
    /** The knobs in the order the page creates them. */
    enum Knob
    {
        directSound,
        frontAmbience,
        rearAmbience,
        width,
        centreDivergence,
        lrTrim,
        centreTrim,
        lfeTrim,
        lsrsTrim,
        numKnobs
    };

    /** The toggles in the order the page creates them. */
    enum Toggle
    {
        upmixToggle,
        matrixToggle,
        fiveZeroToggle,
        fiveOneToggle,
        bypassToggle,
        numToggles
    };

    // clang-format off
    enum Parameter
    {
        active          = 0,
        mode            = 1,
        running         = 7,
        outputFormat    = 12,
        inputRouting    = 1024,
        outputRouting   = 1025
    };
    // clang-format on

    UpmixComponent();
    ~UpmixComponent() override;

    void resized() override;

private:
    Reader makeReader() const override;
    void show (const W9Readings&) override;
    void buttonClicked (juce::Button*) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpmixComponent)
};
