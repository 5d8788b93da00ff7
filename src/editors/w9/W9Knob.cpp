#include "editors/w9/W9Knob.h"

#include "editors/W9LookAndFeel.h"

W9Knob::W9Knob (const juce::String& knobName, double minimum, double maximum, double step, int parameter)
    : juce::Slider (knobName), parameterNumber (parameter)
{
    setSliderStyle (juce::Slider::Rotary);
    setRotaryParameters (arcStart, arcEnd, true);

    // Said for the framework's sake; its rotary drag does not ask, so the drag below is the
    // knob's own.
    setSliderSnapsToMousePosition (false);

    // The framework derives the text box's decimals from the step: one for 0.1, none for 1.
    setRange (minimum, maximum, step);
    setValue (0.0, juce::dontSendNotification);

    // Without modifiers: a plain alt-click must not reset a level on air.
    setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys());
    setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 16);
    setPopupMenuEnabled (true);

    showNotRead();
}

W9Knob::~W9Knob() = default;

float W9Knob::getParameterValue() const
{
    const auto step = getInterval();
    const auto value = step > 0.0 ? std::round (getValue() / step) * step : getValue();
    return (float) value;
}

//==============================================================================
void W9Knob::showDeviceValue (float value)
{
    setValue (std::isfinite (value) ? (double) value : 0.0, juce::dontSendNotification);

    if (! read)
    {
        read = true;
        W9LookAndFeel::setNotRead (*this, false);
        updateLock();
        updateText();
    }
}

void W9Knob::showNotRead()
{
    // A turn under way ends here: it started from a value that is no longer known.
    turning = false;
    read = false;
    W9LookAndFeel::setNotRead (*this, true);
    updateLock();

    // The box is emptied once here; only a value shown (or typed, which a locked knob takes
    // none of) fills it again, and a new look keeps what the box holds.
    for (auto* child : getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
            box->setText ({}, juce::dontSendNotification);
}

void W9Knob::setActive (bool shouldBeActive)
{
    active = shouldBeActive;
    setAlpha (active ? 1.0f : 0.2f);
    updateLock();
}

void W9Knob::updateLock()
{
    setEnabled (read && active);
}

double W9Knob::getValueFromText (const juce::String& text)
{
    if (! text.containsAnyOf ("0123456789"))
        return getValue();

    return juce::Slider::getValueFromText (text);
}

//==============================================================================
std::optional<double> W9Knob::pointerAngle (juce::Point<float> position)
{
    const auto centre = getLookAndFeel().getSliderLayout (*this).sliderBounds.getCentre().toFloat();
    const auto offset = position - centre;

    // Too near the centre, the angle jumps about with every pixel.
    if (offset.x * offset.x + offset.y * offset.y <= 25.0f)
        return std::nullopt;

    return std::atan2 ((double) offset.x, (double) -offset.y);
}

void W9Knob::mouseDown (const juce::MouseEvent& e)
{
    turning = false;

    // The menu, a locked knob, and the straight drags its menu offers (which move the knob
    // from where it stands), as the framework has them. A press never sets a value.
    if (e.mods.isPopupMenu() || ! isEnabled() || getSliderStyle() != juce::Slider::Rotary)
    {
        juce::Slider::mouseDown (e);
        return;
    }

    hideTextBox (true);
    turning = true;
    knobAngle = arcStart + valueToProportionOfLength (getValue()) * (arcEnd - arcStart);
    lastPointerAngle = pointerAngle (e.position);
}

void W9Knob::mouseDrag (const juce::MouseEvent& e)
{
    if (! turning || ! isEnabled())
    {
        juce::Slider::mouseDrag (e);
        return;
    }

    const auto angle = pointerAngle (e.position);

    if (! angle.has_value())
        return;

    if (! lastPointerAngle.has_value())
    {
        lastPointerAngle = angle;
        return;
    }

    // The shorter way round from the last angle: a turn past six o'clock is no jump.
    auto swept = *angle - *lastPointerAngle;

    if (swept > juce::MathConstants<double>::pi)
        swept -= juce::MathConstants<double>::twoPi;
    else if (swept < -juce::MathConstants<double>::pi)
        swept += juce::MathConstants<double>::twoPi;

    lastPointerAngle = angle;
    knobAngle = juce::jlimit ((double) arcStart, (double) arcEnd, knobAngle + swept);

    const auto proportion = (knobAngle - arcStart) / (arcEnd - arcStart);
    setValue (snapValue (proportionOfLengthToValue (proportion), absoluteDrag), juce::sendNotificationSync);
}

void W9Knob::mouseUp (const juce::MouseEvent& e)
{
    turning = false;
    juce::Slider::mouseUp (e);
}
