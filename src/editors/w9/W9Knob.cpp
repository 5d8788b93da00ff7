#include "editors/w9/W9Knob.h"

W9Knob::W9Knob (const juce::String& knobName, double minimum, double maximum, double step, int parameter)
    : juce::Slider (knobName), parameterNumber (parameter)
{
    setSliderStyle (juce::Slider::Rotary);
    setRotaryParameters (arcStart, arcEnd, true);

    // The framework derives the text box's decimals from the step: one for 0.1, none for 1.
    setRange (minimum, maximum, step);
    setValue (0.0, juce::dontSendNotification);

    // Without modifiers: a plain alt-click must not reset a level on air.
    setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys());
    setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 16);
    setPopupMenuEnabled (true);
}

W9Knob::~W9Knob() = default;

float W9Knob::getParameterValue() const
{
    const auto step = getInterval();
    const auto value = step > 0.0 ? std::round (getValue() / step) * step : getValue();
    return (float) value;
}

void W9Knob::showDeviceValue (float value)
{
    setValue (std::isfinite (value) ? (double) value : 0.0, juce::dontSendNotification);
}

double W9Knob::getValueFromText (const juce::String& text)
{
    if (! text.containsAnyOf ("0123456789"))
        return getValue();

    return juce::Slider::getValueFromText (text);
}
