/*
 * Paints each page's fixed background onto a transparent ARGB image of pageWidth by pageHeight
 * pixels. pageBackground fills a vertical gradient field, then picks a painter by the page's name.
 * Each painter draws bands, panels and rules at fixed pixel positions, then reads the page's
 * layout records to draw meter wells with dB scales and the widget captions. Captions and scales
 * therefore follow the widgets wherever the layouts put them. The helpers share the colour
 * constants below and get their fonts from artFont.
 */
#include "Artwork.h"

namespace Artwork
{
namespace
{
using namespace W9PageLayouts;

const juce::Colour fieldTop (0xff2c313a);
const juce::Colour fieldBottom (0xff17191c);   // ink
const juce::Colour slate (0xff4a5564);
const juce::Colour captionColour (0xffffffff);
const juce::Colour softCaptionColour (0xffd3d6da);
const juce::Colour scaleColour (0xffa9b0ba);
// Alpha 0x40 is about a quarter of full, so a rule only tints whatever lies under it.
const juce::Colour ruleColour (0x40ffffff);

void fillField (juce::Graphics& g)
{
    // The gradient spans the full page height, so the top and bottom rows get exactly fieldTop and
    // fieldBottom.
    g.setGradientFill (juce::ColourGradient::vertical (fieldTop, 0.0f, fieldBottom, (float) pageHeight));
    g.fillAll();
}

void headerBand (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title = {})
{
    g.setGradientFill (juce::ColourGradient::vertical (slate.brighter (0.15f), (float) area.getY(),
                                                       slate.darker (0.15f), (float) area.getBottom()));
    g.fillRoundedRectangle (area.toFloat(), 3.0f);
    g.setColour (juce::Colours::white.withAlpha (0.18f));
    // The highlight sits one pixel below the top edge and is inset 3 px at each end, to stay
    // inside the 3 px corner radius.
    g.drawHorizontalLine (area.getY() + 1, (float) area.getX() + 3.0f, (float) area.getRight() - 3.0f);

    if (title.isNotEmpty())
    {
        g.setColour (captionColour);
        g.setFont (artFont (13.0f, true));
        // The title starts 10 px in from the band's left edge. Passing false means text that is
        // too long is cropped, not ended with an ellipsis.
        g.drawText (title, area.withTrimmedLeft (10), juce::Justification::centredLeft, false);
    }
}

void panel (juce::Graphics& g, juce::Rectangle<int> area)
{
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.fillRoundedRectangle (area.toFloat(), 5.0f);
    g.setColour (juce::Colours::white.withAlpha (0.13f));
    // The outline is inset half a pixel so the 1 px stroke lands on whole pixels inside the fill
    // instead of straddling its edge.
    g.drawRoundedRectangle (area.toFloat().reduced (0.5f), 5.0f, 1.0f);
}

void rule (juce::Graphics& g, int y)
{
    g.setColour (ruleColour);
    // Rules leave a 10 px margin at both sides of the page.
    g.drawHorizontalLine (y, 10.0f, (float) pageWidth - 10.0f);
}

void caption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
              juce::Justification justification, juce::Colour colour = captionColour, float height = 12.0f)
{
    g.setColour (colour);
    g.setFont (artFont (height, true));
    g.drawText (text, area, justification, false);
}

void widgetCaption (juce::Graphics& g, const Widget& w)
{
    const auto b = w.bounds;

    // A left caption is a 160 by 16 box, right-aligned, ending 6 px before the widget and centred
    // on it vertically. A lamp at x 72 gets a box from -94 to 66. An above caption is a 140 by 15
    // box centred on the widget, ending 2 px above it. A knob at (15, 56) with width 77 gives a
    // box from x -17 to 123, y 39 to 54. Widgets with any other placement get no caption.
    if (w.place == CaptionPlace::left)
        caption (g, w.caption, { b.getX() - 6 - 160, b.getCentreY() - 8, 160, 16 }, juce::Justification::centredRight);
    else if (w.place == CaptionPlace::above)
        caption (g, w.caption, { b.getCentreX() - 70, b.getY() - 17, 140, 15 }, juce::Justification::centred,
                 softCaptionColour);
}

void widgetCaptions (juce::Graphics& g, const Page& page)
{
    for (auto& w : page.widgets)
        widgetCaption (g, w);
}

/** The group's heading above it, a recessed well behind its meters and a dB scale on its right. */
void meterGroups (juce::Graphics& g, const Page& page)
{
    for (auto& group : page.meterGroups)
    {
        // The dark well is the group's union of meters grown by 5 px on each side. The heading box
        // starts 25 px above the meters, so it ends 9 px above them, clear of the well.
        const auto b = group.bounds;

        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillRoundedRectangle (b.expanded (5, 5).toFloat(), 3.0f);

        caption (g, group.heading, { b.getCentreX() - 60, b.getY() - 25, 120, 16 }, juce::Justification::centred);

        const auto lit = meterLitArea (b);
        g.setFont (artFont (9.0f, false));

        // Six ticks, at 0, -10, -20, -30, -40 and -50 dB, placed by meterY on the lit area. Each
        // tick is 3 px long and starts 6 px right of the group. Its label is a 24 by 12 box
        // starting 11 px right of the group, centred on the tick.
        for (int dB = 0; dB >= -50; dB -= 10)
        {
            const auto y = meterY (lit, (float) dB);
            g.setColour (scaleColour);
            g.drawLine ((float) b.getRight() + 6.0f, y, (float) b.getRight() + 9.0f, y, 1.0f);
            // Zero is written bare. Other values put the UTF-8 prefix string before the magnitude
            // -dB, so -20 is written as that prefix followed by 20.
            const auto text = dB == 0 ? juce::String ("0") : juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")) + juce::String (-dB);
            g.drawText (text, juce::Rectangle<float> ((float) b.getRight() + 11.0f, y - 6.0f, 24.0f, 12.0f),
                        juce::Justification::centredLeft, false);
        }
    }
}

//==============================================================================
void frontPanel (juce::Graphics& g, juce::Rectangle<float> area)
{
    // The unit as seen in its rack: body, two ears with screw slots, a display, rows of
    // lamps and a knob; no lettering.
    const auto body = area.reduced (20.0f, 0.0f);

    // The shadow is drawn first, 2 px lower, so only its bottom edge shows below the body painted
    // over it.
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (area.translated (0.0f, 2.0f), 4.0f);

    // Ears are 24 px wide but the body is inset only 20 px, so the body, painted afterwards,
    // covers the inner 4 px of each ear.
    for (auto ear : { area.withWidth (24.0f), area.withLeft (area.getRight() - 24.0f) })
    {
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff5d636c), ear.getY(),
                                                           juce::Colour (0xff3a3e45), ear.getBottom()));
        g.fillRoundedRectangle (ear, 3.0f);
        g.setColour (juce::Colour (0xff16181b));

        // Each ear gets two 10 by 5 slots, at a quarter and three quarters of its height.
        for (auto fy : { 0.25f, 0.75f })
            g.fillRoundedRectangle (juce::Rectangle<float> (10.0f, 5.0f)
                                        .withCentre ({ ear.getCentreX(), ear.getY() + ear.getHeight() * fy }),
                                    2.5f);
    }

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff4b515a), body.getY(),
                                                       juce::Colour (0xff272a2f), body.getBottom()));
    g.fillRect (body);
    g.setColour (juce::Colours::white.withAlpha (0.15f));
    g.drawHorizontalLine ((int) body.getY() + 1, body.getX(), body.getRight());

    // The display is inset 30 px from the body's left and 18 px from its top and bottom, and is
    // 130 px wide.
    const auto display = juce::Rectangle<float> (body.getX() + 30.0f, body.getY() + 18.0f, 130.0f, body.getHeight() - 36.0f);
    g.setColour (juce::Colour (0xff0b2129));
    g.fillRoundedRectangle (display, 3.0f);
    g.setColour (juce::Colour (0xff3fb6c9).withAlpha (0.55f));

    // Three bars 11 px apart; the middle one is 45% of the display width, the others 70%.
    for (int i = 0; i < 3; ++i)
        g.fillRect (display.getX() + 10.0f, display.getY() + 10.0f + 11.0f * (float) i,
                    display.getWidth() * (i == 1 ? 0.45f : 0.7f), 4.0f);

    const juce::Colour lampColours[] = { juce::Colour (0xff90ee90), juce::Colour (0xff555555) };

    // Two rows of 16 lamps at 36% and 64% of the body height, 14 px apart. Lamps 8 to 15 shift a
    // further 12 px right, making two groups of eight.
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 16; ++i)
        {
            const auto x = display.getRight() + 40.0f + 14.0f * (float) i + (i >= 8 ? 12.0f : 0.0f);
            const auto y = body.getY() + body.getHeight() * (row == 0 ? 0.36f : 0.64f);
            // A fixed pattern, so every run gives the same image. Row 0 uses the second colour at
            // i = 0, 5, 10, 15, since 7i is a multiple of 5 there. Row 1 uses it at i = 1, 6, 11,
            // since 7i + 3 is then a multiple of 5.
            g.setColour (lampColours[(i * 7 + row * 3) % 5 == 0 ? 1 : 0]);
            g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre ({ x, y }));
        }

    const auto knobCentre = juce::Point<float> (body.getRight() - 60.0f, body.getCentreY());
    // The true flag makes the gradient radial, centred 8 px up and left of the knob's centre.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff8a9099), knobCentre.translated (-8.0f, -8.0f),
                                             juce::Colour (0xff2a2d32), knobCentre.translated (12.0f, 14.0f), true));
    g.fillEllipse (juce::Rectangle<float> (34.0f, 34.0f).withCentre (knobCentre));
    g.setColour (juce::Colours::white.withAlpha (0.7f));
    // JUCE measures this angle clockwise from 12 o'clock, so -0.8 radians puts the 13 px pointer
    // up and to the left.
    g.drawLine ({ knobCentre, knobCentre.getPointOnCircumference (13.0f, -0.8f) }, 2.0f);

    g.setColour (juce::Colour (0xff42ff00));
    g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre ({ body.getRight() - 20.0f, body.getY() + 14.0f }));
}

void statusBackground (juce::Graphics& g, const Page& page)
{
    g.setColour (captionColour);
    g.setFont (artFont (20.0f, true));
    g.drawText ("W9", 16, 4, 40, 26, juce::Justification::centredLeft, false);
    g.setColour (softCaptionColour);
    g.setFont (artFont (13.0f, false));
    g.drawText ("Surround Upmix and Downmix Processor", 56, 4, 400, 26, juce::Justification::centredLeft, false);

    // A 16 px margin on each side; the panel ends at y 122, above the header band at 134.
    frontPanel (g, { 16.0f, 36.0f, (float) pageWidth - 32.0f, 86.0f });

    headerBand (g, { 6, 134, pageWidth - 12, 24 });

    const char* headings[] = { "Locked", "Sync", "Control", "Metadata", "Supplies" };

    for (int c = 0; c < 5; ++c)
    {
        // Lamp columns start at x 72 + 120c (see statusPage), and each heading is centred 13 px
        // left of that. For c = 0 the centre is 59 and the box runs 4 to 114.
        const auto centre = 72 + 120 * c - 13;
        caption (g, headings[c], { centre - 55, 134, 110, 24 }, juce::Justification::centred, captionColour, 13.0f);
    }

    rule (g, 262);
    meterGroups (g, page);
    // Captions are painted last, so nothing drawn before can hide them.
    widgetCaptions (g, page);
}

void upmixBackground (juce::Graphics& g, const Page& page)
{
    headerBand (g, { 6, 2, pageWidth - 12, 25 });
    // These two panels, x 6 to 364 and 372 to 605, frame the upmix page's two knob groups. The
    // rule at 268 sits just below their bottom at 262.
    panel (g, { 6, 34, 358, 228 });
    panel (g, { 372, 34, 233, 228 });
    rule (g, 268);
    meterGroups (g, page);
    widgetCaptions (g, page);
}

void downmixBackground (juce::Graphics& g, const Page& page)
{
    headerBand (g, { 6, 2, pageWidth - 12, 25 });
    panel (g, { 112, 34, 387, 228 });
    rule (g, 268);
    meterGroups (g, page);
    widgetCaptions (g, page);
}

void presetsBackground (juce::Graphics& g, const Page& page)
{
    for (auto& w : page.widgets)
    {
        // Only box widgets are painted here; other kinds on this page are skipped.
        if (w.kind != Kind::box)
            continue;

        const auto box = w.bounds.toFloat();
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.fillRoundedRectangle (box.translated (0.0f, 2.0f), 5.0f);
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff6a7280), box.getY(),
                                                           juce::Colour (0xff4f5661), box.getBottom()));
        g.fillRoundedRectangle (box, 5.0f);
        g.setColour (juce::Colours::white.withAlpha (0.2f));
        g.drawRoundedRectangle (box.reduced (0.5f), 5.0f, 1.0f);
    }
}

void setupBackground (juce::Graphics& g, const Page& page)
{
    headerBand (g, { 6, 10, pageWidth - 12, 26 }, "Audio Setup");
    headerBand (g, { 6, 162, pageWidth - 12, 26 }, "Network Settings");
    headerBand (g, { 6, 304, pageWidth - 12, 26 }, "About");

    // The network-settings button lies over this caption and its arrow.
    caption (g, "Setup", { 535, 162, 44, 26 }, juce::Justification::centredRight, captionColour, 13.0f);
    juce::Path arrow;
    // The triangle points right, and its tip height of 175 is the centre of the 26 px band
    // starting at 162.
    arrow.addTriangle (584.0f, 170.0f, 584.0f, 180.0f, 591.0f, 175.0f);
    g.setColour (captionColour);
    g.fillPath (arrow);

    widgetCaptions (g, page);
}
}

juce::Image pageBackground (const Page& page)
{
    juce::Image image (juce::Image::ARGB, pageWidth, pageHeight, true);
    juce::Graphics g (image);
    fillField (g);

    // Names must match exactly; any other name, the signal-flow page's included, gets only the
    // field.
    if (page.name == "Status")
        statusBackground (g, page);
    else if (page.name == "Upmix")
        upmixBackground (g, page);
    else if (page.name == "Downmix")
        downmixBackground (g, page);
    else if (page.name == "Presets")
        presetsBackground (g, page);
    else if (page.name == "Setup")
        setupBackground (g, page);
    // The signal-flow page is the plain field: its diagram supplies everything.

    return image;
}
}
