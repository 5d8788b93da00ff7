#include "look/RemoteLookAndFeel_DocumentWindowButton.h"

#include "look/ColourMaths.h"

RemoteLookAndFeel_DocumentWindowButton::RemoteLookAndFeel_DocumentWindowButton (const juce::String& name,
                                                                                juce::Colour c,
                                                                                const juce::Path& normal,
                                                                                const juce::Path& toggled)
    : Button (name), colour (c), normalShape (normal), toggledShape (toggled)
{
}

RemoteLookAndFeel_DocumentWindowButton::~RemoteLookAndFeel_DocumentWindowButton() = default;

void RemoteLookAndFeel_DocumentWindowButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                                                          bool shouldDrawButtonAsDown)
{
    const auto cx = (float) getWidth() * 0.5f;
    const auto cy = (float) getHeight() * 0.5f;
    const auto d = juce::jmin (cx, cy) * (shouldDrawButtonAsDown ? 0.6f : 0.65f);

    auto c = colour;

    if (! isEnabled())
        c = ColourMaths::withAlpha (c, 0.6);
    else if (shouldDrawButtonAsHighlighted)
        c = ColourMaths::brighten (c, 0.4);

    const auto side = d * 1.5f;
    const auto& shape = getToggleState() ? toggledShape : normalShape;

    g.setColour (c);
    g.fillPath (shape, shape.getTransformToScaleToFit (cx - side * 0.5f, cy - side * 0.5f, side, side, true));
}
