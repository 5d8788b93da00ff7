#include "Artwork.h"

namespace Artwork
{
juce::Font artFont (float height, bool bold)
{
    static const bool hasDejaVu = juce::Font::findAllTypefaceNames().contains ("DejaVu Sans");

    const auto style = bold ? juce::Font::bold : juce::Font::plain;
    return hasDejaVu ? juce::Font ("DejaVu Sans", height, style) : juce::Font (height, style);
}

juce::Path cogPath (juce::Point<float> centre, float outerRadius, float toothDepth, int teeth, float holeRadius)
{
    juce::Path p;
    const auto innerRadius = outerRadius - toothDepth;
    const auto step = juce::MathConstants<float>::twoPi / (float) teeth;

    // Each tooth: a flat top over 40 % of its pitch, flanks sloping down to the root circle.
    for (int i = 0; i < teeth; ++i)
    {
        const auto a = (float) i * step;
        const float angles[] = { a - step * 0.30f, a - step * 0.18f, a + step * 0.18f, a + step * 0.30f };
        const float radii[] = { innerRadius, outerRadius, outerRadius, innerRadius };

        for (int k = 0; k < 4; ++k)
        {
            const auto pt = centre.getPointOnCircumference (radii[k], angles[k]);

            if (i == 0 && k == 0)
                p.startNewSubPath (pt);
            else
                p.lineTo (pt);
        }
    }

    p.closeSubPath();

    if (holeRadius > 0.0f)
    {
        p.addEllipse (centre.x - holeRadius, centre.y - holeRadius, holeRadius * 2.0f, holeRadius * 2.0f);
        p.setUsingNonZeroWinding (false);
    }

    return p;
}

//==============================================================================
// The toolbar icons are drawn white: the toolbar tints them through their alpha.
juce::Image addIcon()
{
    juce::Image image (juce::Image::ARGB, 24, 24, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.drawEllipse (1.5f, 1.5f, 21.0f, 21.0f, 2.0f);
    g.fillRoundedRectangle (11.0f, 6.0f, 2.0f, 12.0f, 0.5f);
    g.fillRoundedRectangle (6.0f, 11.0f, 12.0f, 2.0f, 0.5f);
    return image;
}

juce::Image aboutIcon()
{
    juce::Image image (juce::Image::ARGB, 24, 24, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.drawEllipse (1.5f, 1.5f, 21.0f, 21.0f, 2.0f);
    g.fillEllipse (10.5f, 5.5f, 3.0f, 3.0f);
    g.fillRoundedRectangle (10.75f, 10.0f, 2.5f, 8.5f, 0.5f);
    g.fillRect (9.0f, 10.0f, 2.0f, 1.5f);
    g.fillRect (9.0f, 17.0f, 6.0f, 1.5f);
    return image;
}

juce::Image settingsIcon()
{
    juce::Image image (juce::Image::ARGB, 24, 24, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.fillPath (cogPath ({ 12.0f, 12.0f }, 11.0f, 3.0f, 8, 3.5f));
    return image;
}

juce::Image searchIcon()
{
    // The ring of the other toolbar icons around a circular arrow: ask again.
    juce::Image image (juce::Image::ARGB, 24, 24, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.drawEllipse (1.5f, 1.5f, 21.0f, 21.0f, 2.0f);

    const juce::Point<float> centre { 12.0f, 12.0f };
    const float radius = 5.5f;
    const float from = 0.9f, to = juce::MathConstants<float>::twoPi - 0.2f;

    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    // The head at the arc's end, pointing on round the circle.
    const juce::Point<float> outward { std::sin (to), -std::cos (to) };
    const juce::Point<float> along { std::cos (to), std::sin (to) };
    const auto end = centre + outward * radius;

    juce::Path head;
    head.addTriangle (end + outward * 3.2f, end - outward * 3.2f, end + along * 3.6f);
    g.fillPath (head);
    return image;
}

juce::Image eventsIcon()
{
    // The ring of the other toolbar icons around the lines of a list: the event log.
    juce::Image image (juce::Image::ARGB, 24, 24, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.drawEllipse (1.5f, 1.5f, 21.0f, 21.0f, 2.0f);

    for (int line = 0; line < 3; ++line)
    {
        const auto y = 7.5f + 4.0f * (float) line;
        g.fillEllipse (6.5f, y, 2.0f, 2.0f);
        g.fillRoundedRectangle (10.0f, y + 0.25f, 8.0f, 1.5f, 0.5f);
    }

    return image;
}

juce::Image inventoryIcon()
{
    // The ring of the other toolbar icons around a small table: the inventory.
    juce::Image image (juce::Image::ARGB, 24, 24, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.drawEllipse (1.5f, 1.5f, 21.0f, 21.0f, 2.0f);
    g.drawRect (6.5f, 7.0f, 11.0f, 10.0f, 1.5f);
    g.fillRect (6.5f, 10.5f, 11.0f, 1.25f);
    g.fillRect (6.5f, 13.75f, 11.0f, 1.25f);
    g.fillRect (10.5f, 7.0f, 1.25f, 10.0f);
    return image;
}

juce::Image cogIcon (juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 18, 12, true);
    juce::Graphics g (image);
    g.setColour (colour);
    g.fillPath (cogPath ({ 9.0f, 6.0f }, 6.0f, 1.8f, 8, 1.6f));
    return image;
}

juce::Image statusMark()
{
    // An 8-pixel bar, a 2-pixel gap and a 3-pixel dot, 2 pixels wide, centred: pixel-exact so
    // that it stays crisp as a mask at its natural size.
    juce::Image image (juce::Image::ARGB, 18, 13, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::black);
    g.fillRect (8, 0, 2, 8);
    g.fillRect (8, 10, 2, 3);
    return image;
}

juce::Image alertIcon()
{
    // A small network: a node at the top on a line down to a node in the middle of a bus that
    // joins a node at the lower left and one at the lower right.
    juce::Image image (juce::Image::ARGB, 25, 25, true);
    juce::Graphics g (image);

    const juce::Point<float> top (12.5f, 5.0f), middle (12.5f, 18.5f), left (4.5f, 18.5f), right (20.5f, 18.5f);

    g.setColour (juce::Colours::black);
    g.drawLine ({ top, middle }, 1.5f);
    g.drawLine ({ left, right }, 1.5f);

    for (auto node : { top, middle, left, right })
    {
        const auto r = juce::Rectangle<float> (7.0f, 7.0f).withCentre (node);
        g.setColour (juce::Colours::white);
        g.fillEllipse (r);
        g.setColour (juce::Colours::black);
        g.drawEllipse (r, 1.2f);
    }

    return image;
}

juce::Image badge (const juce::String& text, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 32, 13, true);
    juce::Graphics g (image);

    const auto area = juce::Rectangle<float> (0.0f, 0.0f, 32.0f, 13.0f);
    g.setGradientFill (juce::ColourGradient::vertical (colour.brighter (0.25f), 0.0f, colour.darker (0.2f), 13.0f));
    g.fillRoundedRectangle (area, 3.0f);
    g.setColour (colour.darker (0.5f));
    g.drawRoundedRectangle (area.reduced (0.5f), 3.0f, 1.0f);

    g.setColour (juce::Colours::white);
    g.setFont (artFont (10.0f, true));
    g.drawText (text, area.translated (0.0f, 0.5f), juce::Justification::centred, false);
    return image;
}

juce::Image gpiIcon()
{
    // A trigger pulse: low, a rising edge, high, a falling edge, low again.
    juce::Image image (juce::Image::ARGB, 19, 8, true);
    juce::Graphics g (image);

    juce::Path pulse;
    pulse.startNewSubPath (0.0f, 7.0f);
    pulse.lineTo (5.5f, 7.0f);
    pulse.lineTo (5.5f, 1.0f);
    pulse.lineTo (13.5f, 1.0f);
    pulse.lineTo (13.5f, 7.0f);
    pulse.lineTo (19.0f, 7.0f);

    g.setColour (juce::Colours::white);
    g.strokePath (pulse, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    return image;
}
}
