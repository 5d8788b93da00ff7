/*
 * Draws six signal-flow diagrams as transparent 500 by 300 images, chosen by a mode number from 1
 * to 6; any other mode gives a blank image. Each diagram lays out a stereo line and a 5.1 line
 * between input captions that end at inputX and output captions that start at outputX. Branches
 * leave those lines at junction dots and run into coloured mixer and crossfade blocks. The helpers
 * share the ink colour and line width, and later shapes paint over earlier ones.
 */
#include "Artwork.h"

namespace Artwork
{
namespace
{
using P = juce::Point<float>;

constexpr float lineWidth = 2.0f;
const juce::Colour ink (0xffffffff);
const juce::Colour upmixColour (0xffff9800);   // orange
const juce::Colour downmixColour (0xff009688);   // teal
const juce::Colour stereoFadeColour (0xff43a047);   // green, on the stereo path
const juce::Colour surroundFadeColour (0xffe53935);   // red, on the 5.1 path

constexpr float inputX = 92.0f;   // where the paths leave the input captions
constexpr float outputX = 408.0f;   // where they reach the output captions

void endCaption (juce::Graphics& g, const juce::String& text, float y, bool atInput)
{
    g.setColour (ink);
    g.setFont (artFont (11.0f, true));
    // Input captions are right-aligned in a box from x 4 to inputX - 4. Output captions are
    // left-aligned from outputX + 6 to x 498. Both boxes are 18 px tall and centred on the line.
    const auto area = atInput ? juce::Rectangle<float> (4.0f, y - 9.0f, inputX - 8.0f, 18.0f)
                              : juce::Rectangle<float> (outputX + 6.0f, y - 9.0f, 500.0f - outputX - 8.0f, 18.0f);
    g.drawText (text, area, atInput ? juce::Justification::centredRight : juce::Justification::centredLeft, false);
}

/** A line through the points, with an arrowhead at the last one. */
void arrow (juce::Graphics& g, std::initializer_list<P> points)
{
    juce::Path line;
    // Callers pass at least two points. After the loop, previous and last hold the final two,
    // which set the arrowhead's direction.
    auto it = points.begin();
    line.startNewSubPath (*it);
    P previous = *it, last = *it;

    for (++it; it != points.end(); ++it)
    {
        previous = last;
        last = *it;
        line.lineTo (last);
    }

    g.setColour (ink);
    // Mitered joins keep the corners sharp, and butt caps stop the stroke exactly at the last
    // point.
    g.strokePath (line, juce::PathStrokeType (lineWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    const auto angle = previous.getAngleToPoint (last);
    juce::Path head;
    // The tip sits at the origin with the base 9 px below it, so it points up. Rotating by the
    // angle to the last point, which JUCE measures clockwise from straight up, turns it along the
    // final segment. Translating it puts the tip on that point.
    head.addTriangle (0.0f, 0.0f, -4.5f, 9.0f, 4.5f, 9.0f);
    g.fillPath (head, juce::AffineTransform::rotation (angle).translated (last.x, last.y));
}

void junction (juce::Graphics& g, P at)
{
    g.setColour (ink);
    g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (at));
}

void block (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, const juce::String& text)
{
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.fillRoundedRectangle (area.translated (0.0f, 2.0f), 5.0f);
    g.setGradientFill (juce::ColourGradient::vertical (colour.brighter (0.2f), area.getY(),
                                                       colour.darker (0.15f), area.getBottom()));
    g.fillRoundedRectangle (area, 5.0f);
    g.setColour (ink);
    g.drawRoundedRectangle (area.reduced (0.5f), 5.0f, 1.0f);

    // Text with a newline uses a 10 px font and up to two lines. A minimum scale of 1.0 means
    // drawFittedText won't squeeze the text horizontally.
    const auto twoLines = text.contains ("\n");
    g.setFont (artFont (twoLines ? 10.0f : 12.0f, true));
    g.drawFittedText (text, area.toNearestInt().reduced (4, 2), juce::Justification::centred, 2, 1.0f);
}

const juce::String fadeText ("AUTO-DETECT\nAND XFADE");

//==============================================================================
void simpleUpmix (juce::Graphics& g)
{
    // s and f are the y positions of the stereo and 5.1 lines. The upmix block is 40 px tall and
    // centred on f.
    const float s = 80.0f, f = 220.0f;
    const juce::Rectangle<float> upmix (200.0f, f - 20.0f, 100.0f, 40.0f);

    endCaption (g, "STEREO IN", s, true);
    endCaption (g, "STEREO OUT", s, false);
    endCaption (g, "5.1 OUT", f, false);

    arrow (g, { { inputX, s }, { outputX, s } });
    // The branch leaves the stereo line at x 150, drops to the 5.1 level and enters the block at x
    // 200.
    arrow (g, { { 150.0f, s }, { 150.0f, f }, { upmix.getX(), f } });
    junction (g, { 150.0f, s });
    block (g, upmix, upmixColour, "UPMIX");
    arrow (g, { { upmix.getRight(), f }, { outputX, f } });
}

void simpleDownmix (juce::Graphics& g)
{
    const float s = 80.0f, f = 220.0f;
    const juce::Rectangle<float> downmix (200.0f, s - 20.0f, 100.0f, 40.0f);

    endCaption (g, "5.1 IN", f, true);
    endCaption (g, "5.1 OUT", f, false);
    endCaption (g, "STEREO OUT", s, false);

    arrow (g, { { inputX, f }, { outputX, f } });
    arrow (g, { { 150.0f, f }, { 150.0f, s }, { downmix.getX(), s } });
    junction (g, { 150.0f, f });
    block (g, downmix, downmixColour, "DOWNMIX");
    arrow (g, { { downmix.getRight(), s }, { outputX, s } });
}

/** One mixer whose output crossfades into the other path; upmix runs from stereo to 5.1. */
void mixerWithCrossfade (juce::Graphics& g, bool upmix)
{
    const float s = 60.0f, f = 240.0f;
    const auto fromY = upmix ? s : f;   // the path that feeds the mixer and passes through
    const auto toY = upmix ? f : s;   // the path with the crossfade in it
    // The mixer's centre, y 150, lies halfway between the lines at 60 and 240.
    const juce::Rectangle<float> mixer (170.0f, 130.0f, 100.0f, 40.0f);
    // The crossfade block is 60 px tall and centred on the path it interrupts.
    const juce::Rectangle<float> fade (290.0f, toY - 30.0f, 100.0f, 60.0f);

    endCaption (g, "STEREO IN", s, true);
    endCaption (g, "STEREO OUT", s, false);
    endCaption (g, "5.1 IN", f, true);
    endCaption (g, "5.1 OUT", f, false);

    arrow (g, { { inputX, fromY }, { outputX, fromY } });
    arrow (g, { { 130.0f, fromY }, { 130.0f, mixer.getCentreY() }, { mixer.getX(), mixer.getCentreY() } });
    junction (g, { 130.0f, fromY });
    block (g, mixer, upmix ? upmixColour : downmixColour, upmix ? "UPMIX" : "DOWNMIX");
    // The mixer's output turns at x 340, the fade block's centre, and ends on its top edge when
    // upmixing (fade below) or its bottom edge when downmixing (fade above).
    arrow (g, { { mixer.getRight(), mixer.getCentreY() }, { 340.0f, mixer.getCentreY() }, { 340.0f, upmix ? fade.getY() : fade.getBottom() } });

    arrow (g, { { inputX, toY }, { fade.getX(), toY } });
    block (g, fade, upmix ? surroundFadeColour : stereoFadeColour, fadeText);
    arrow (g, { { fade.getRight(), toY }, { outputX, toY } });
}

void upmixAndDownmixWithCrossfade (juce::Graphics& g)
{
    const float s = 50.0f, f = 250.0f;
    const juce::Rectangle<float> stereoFade (280.0f, s - 30.0f, 100.0f, 60.0f);
    const juce::Rectangle<float> surroundFade (280.0f, f - 30.0f, 100.0f, 60.0f);
    const juce::Rectangle<float> upmix (150.0f, 100.0f, 90.0f, 40.0f);
    const juce::Rectangle<float> downmix (150.0f, 160.0f, 90.0f, 40.0f);

    endCaption (g, "STEREO IN", s, true);
    endCaption (g, "STEREO OUT", s, false);
    endCaption (g, "5.1 IN", f, true);
    endCaption (g, "5.1 OUT", f, false);

    // The two mixer outputs cross on their way to the other path's crossfade.
    arrow (g, { { downmix.getRight(), downmix.getCentreY() }, { 350.0f, downmix.getCentreY() }, { 350.0f, stereoFade.getBottom() } });
    // The upmix block's centre is y 120 and the downmix block's is 180. The upmix feed's vertical
    // line at x 310 crosses the downmix feed's horizontal line at (310, 180).
    arrow (g, { { upmix.getRight(), upmix.getCentreY() }, { 310.0f, upmix.getCentreY() }, { 310.0f, surroundFade.getY() } });

    arrow (g, { { inputX, s }, { stereoFade.getX(), s } });
    arrow (g, { { 115.0f, s }, { 115.0f, upmix.getCentreY() }, { upmix.getX(), upmix.getCentreY() } });
    junction (g, { 115.0f, s });
    arrow (g, { { stereoFade.getRight(), s }, { outputX, s } });

    arrow (g, { { inputX, f }, { surroundFade.getX(), f } });
    arrow (g, { { 115.0f, f }, { 115.0f, downmix.getCentreY() }, { downmix.getX(), downmix.getCentreY() } });
    junction (g, { 115.0f, f });
    arrow (g, { { surroundFade.getRight(), f }, { outputX, f } });

    block (g, upmix, upmixColour, "UPMIX");
    block (g, downmix, downmixColour, "DOWNMIX");
    block (g, stereoFade, stereoFadeColour, fadeText);
    block (g, surroundFade, surroundFadeColour, fadeText);
}

void standAlone (juce::Graphics& g)
{
    const float s = 80.0f, f = 220.0f;
    const juce::Rectangle<float> upmix (170.0f, s - 20.0f, 120.0f, 40.0f);
    const juce::Rectangle<float> downmix (170.0f, f - 20.0f, 120.0f, 40.0f);

    endCaption (g, "STEREO IN", s, true);
    endCaption (g, "STEREO OUT", s, false);
    endCaption (g, "5.1 IN", f, true);
    endCaption (g, "5.1 OUT", f, false);

    arrow (g, { { inputX, s }, { upmix.getX(), s } });
    block (g, upmix, upmixColour, "UPMIX");
    // There is no through-line here. Each mixer's output bends from x 330 to 375 onto the other
    // path's output.
    arrow (g, { { upmix.getRight(), s }, { 330.0f, s }, { 375.0f, f }, { outputX, f } });

    arrow (g, { { inputX, f }, { downmix.getX(), f } });
    block (g, downmix, downmixColour, "DOWNMIX");
    arrow (g, { { downmix.getRight(), f }, { 330.0f, f }, { 375.0f, s }, { outputX, s } });
}
}

juce::Image signalFlowDiagram (int mode)
{
    // The true flag clears the image to transparent. 500 by 300 matches the icon widget on the
    // signal-flow page.
    juce::Image image (juce::Image::ARGB, 500, 300, true);
    juce::Graphics g (image);

    switch (mode)
    {
        case 1: simpleUpmix (g); break;
        case 2: simpleDownmix (g); break;
        case 3: mixerWithCrossfade (g, true); break;
        case 4: mixerWithCrossfade (g, false); break;
        case 5: upmixAndDownmixWithCrossfade (g); break;
        case 6: standAlone (g); break;
        default: break;
    }

    return image;
}
}
