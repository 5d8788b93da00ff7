#pragma once

#include "look/JuceGui.h"

#include <optional>

/** A rotary knob of the W9 mixer pages, bound to one device parameter.

    Circular drag over an arc of 2.1 rad either side of twelve o'clock with stops at both ends;
    an editable 60 x 16 text box below that shows the bare number with as many decimals as the
    step has; double-click returns to 0; the framework's right-click menu.

    The knob turns by the angle the pointer sweeps round its centre, from where the knob
    stands: a click, wherever it lands on the knob, changes nothing. (The framework's rotary
    drag sets the value of the angle clicked at, so a click on the rim changed a level on air.)

    Until the device's value has been read, and after a read that failed, the knob shows no
    value (no pointer, an empty box) and cannot be changed: a turn from a position nobody read
    would write a value the user never saw.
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
        not a number shows as 0.
    */
    void showDeviceValue (float value);

    /** Shows that the device's value is not known: no value, and the knob is locked. */
    void showNotRead();

    /** True once a value has been read and shown, until showNotRead. */
    bool isRead() const noexcept { return read; }

    /** A knob that only means something while a switch is on: greyed and locked while off,
        keeping the value it showed.
    */
    void setActive (bool shouldBeActive);
    bool isActive() const noexcept { return active; }

    /** Text that holds no number keeps the knob where it is rather than turning it to 0. */
    double getValueFromText (const juce::String& text) override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** The rotary arc, in the framework's terms (radians clockwise from twelve o'clock, which
        must not be negative): -2.1 rad is 2 pi - 2.1.
    */
    static constexpr float arcStart = juce::MathConstants<float>::twoPi - 2.1f;
    static constexpr float arcEnd = juce::MathConstants<float>::twoPi + 2.1f;

private:
    void updateLock();
    std::optional<double> pointerAngle (juce::Point<float> position);

    const int parameterNumber;
    bool read = false, active = true;

    // The turn under way: the knob's angle and the pointer's last angle round the centre.
    bool turning = false;
    double knobAngle = 0.0;
    std::optional<double> lastPointerAngle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (W9Knob)
};
