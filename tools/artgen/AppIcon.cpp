#include "Artwork.h"

namespace Artwork
{
namespace
{
const juce::String iconName ("com.zvk.ZVKRemote");

// The splash screen's motif: a hub joined to three devices, white on the program's blue.
void drawAppIcon (juce::Graphics& g, float size)
{
    // The icon theme's guidelines leave a small margin inside the square.
    const auto margin = size / 16.0f;
    const auto tile = juce::Rectangle<float> (size, size).reduced (margin);
    const auto corner = tile.getWidth() * 0.18f;

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff2a74ad), tile.getY(),
                                                       juce::Colour (0xff0e3c56), tile.getBottom()));
    g.fillRoundedRectangle (tile, corner);

    // Small sizes get thicker strokes and plain dots so that the picture survives at 16 px.
    const auto small = size < 40.0f;
    const auto line = juce::jmax (1.0f, size * (small ? 0.08f : 0.045f));
    const auto nodeSize = size * (small ? 0.22f : 0.2f);
    const auto hubRadius = size * (small ? 0.12f : 0.11f);
    const auto reach = tile.getWidth() * (small ? 0.34f : 0.31f);
    const auto centre = tile.getCentre().translated (0.0f, size * 0.03f);

    juce::Array<juce::Point<float>> nodes;

    for (int i = 0; i < 3; ++i)
        nodes.add (centre.getPointOnCircumference (reach, juce::MathConstants<float>::twoPi * (float) i / 3.0f));

    g.setColour (juce::Colours::white);

    for (auto node : nodes)
        g.drawLine ({ centre, node }, line);

    g.fillEllipse (juce::Rectangle<float> (hubRadius * 2.0f, hubRadius * 2.0f).withCentre (centre));

    for (auto node : nodes)
    {
        const auto box = juce::Rectangle<float> (nodeSize, nodeSize).withCentre (node);

        if (small)
        {
            g.setColour (juce::Colours::white);
            g.fillEllipse (box);
            continue;
        }

        // A device: a white box with its status lamp lit.
        g.setColour (juce::Colours::white);
        g.fillRoundedRectangle (box, nodeSize * 0.2f);
        const auto lamp = nodeSize * 0.3f;
        g.setColour (juce::Colour (0xff42c400));
        g.fillEllipse (juce::Rectangle<float> (lamp, lamp).withCentre (box.getCentre()));
    }

    // The hub is a ring: the program in the middle of its devices.
    if (! small)
    {
        const auto hole = hubRadius * 0.5f;
        g.setColour (juce::Colour (0xff1a5480));
        g.fillEllipse (juce::Rectangle<float> (hole * 2.0f, hole * 2.0f).withCentre (centre));
    }

    // A thin light rim keeps the tile apart from a dark panel.
    g.setColour (juce::Colours::white.withAlpha (0.25f));
    g.drawRoundedRectangle (tile.reduced (0.5f), corner, 1.0f);
}
}

juce::Image appIcon (int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    drawAppIcon (g, (float) size);
    return image;
}

const juce::Array<int>& appIconSizes()
{
    static const juce::Array<int> sizes { 16, 24, 32, 48, 64, 128, 256, 512 };
    return sizes;
}

juce::Array<Item> desktopIcons()
{
    juce::Array<Item> items;

    for (auto size : appIconSizes())
    {
        const auto folder = juce::String (size) + "x" + juce::String (size);
        items.add ({ "hicolor/" + folder + "/apps/" + iconName + ".png", appIcon (size) });
    }

    return items;
}
}
