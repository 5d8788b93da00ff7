#pragma once

#include "app/JuceGui.h"

/** A rotary knob of the W9 mixer pages, bound to one device parameter.

    Circular drag over an arc of 2.1 rad either side of twelve o'clock with stops at both ends;
    an editable 60 x 16 text box below that shows the bare number with as many decimals as the
    step has; double-click returns to 0; the framework's right-click menu.
*/
class W9Knob : public juce::Slider
{
public:
    W9Knob (const juce::String& knobName, double minimum, double maximum, double step, int parameterNumber);
    ~W9Knob() override;

    /** The device parameter the knob shows and writes. */
    int getParameterNumber() const noexcept { return parameterNumber; }

    /** The knob's value as the device takes it: a float on the knob's step. */
    float getParameterValue() const;

    /** Shows a value read from the device, without a change notification. A value that is
        not a number shows as 0, as a failed read does.
    */
    void showDeviceValue (float value);

    /** Text that holds no number keeps the knob where it is rather than turning it to 0. */
    double getValueFromText (const juce::String& text) override;

    /** The rotary arc, in the framework's terms (radians clockwise from twelve o'clock, which
        must not be negative): -2.1 rad is 2 pi - 2.1.
    */
    static constexpr float arcStart = juce::MathConstants<float>::twoPi - 2.1f;
    static constexpr float arcEnd = juce::MathConstants<float>::twoPi + 2.1f;

private:
    const int parameterNumber;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (W9Knob)
};
