#include "editors/BargraphComponent.h"

#include <cmath>

BargraphComponent::BargraphComponent()
    : Component ("bargraph")
{
}

BargraphComponent::~BargraphComponent() = default;

float BargraphComponent::levelForAmplitude (float v)
{
    // A level comes from the device as raw float bits: a NaN would never compare equal to
    // the stored level and would repaint the meter on every poll.
    if (std::isnan (v) || v <= 0.0f)
        return 0.0f;

    v = juce::jmin (v, 1.0f);

    const auto dB = juce::jmax (-50.0f, 20.0f * std::log10 (v));
    return 1.0f - dB / -50.0f;
}

void BargraphComponent::setLevel (float linearAmplitude)
{
    const auto fraction = levelForAmplitude (linearAmplitude);

    if (fraction == level)
        return;

    level = fraction;
    repaint();
}

void BargraphComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    const auto r = getLocalBounds().reduced (1).toFloat();

    juce::ColourGradient gradient (juce::Colour (0xffff0000), 0.0f, 0.0f,
                                   juce::Colour (0xff008000), 0.0f, r.getHeight(), false);
    gradient.addColour (0.2, juce::Colour (0xffffff00));

    const auto lit = level * r.getHeight();

    g.setGradientFill (gradient);
    g.fillRect (r.getX(), r.getY() + r.getHeight() - lit, r.getWidth(), lit);
}
