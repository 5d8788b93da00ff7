#pragma once

#include "W9PageLayouts.h"

/** The program's artwork, drawn with JUCE's Graphics. Every function returns a new ARGB image
    at the size the program expects.
*/
namespace Artwork
{
/** A named image, written as <fileName> into the resources folder. */
struct Item
{
    juce::String fileName;
    juce::Image image;
};

/** Every image the program compiles in, in a fixed order. */
juce::Array<Item> allArtwork();

/** The program's icon for the desktop at every size of the icon theme, each named by its
        path inside an icon-theme folder ("hicolor/16x16/apps/...png").
    */
juce::Array<Item> desktopIcons();

//==============================================================================
// Icons.cpp
juce::Image addIcon();   // 24 x 24, toolbar
juce::Image aboutIcon();   // 24 x 24, toolbar
juce::Image settingsIcon();   // 24 x 24, toolbar
juce::Image searchIcon();   // 24 x 24, toolbar
juce::Image eventsIcon();   // 24 x 24, toolbar
juce::Image inventoryIcon();   // 24 x 24, toolbar
juce::Image cogIcon (juce::Colour colour);   // 18 x 12, tree rows
juce::Image statusMark();   // 18 x 13, tree rows (used as a mask)
juce::Image alertIcon();   // 25 x 25, alert boxes
juce::Image badge (const juce::String& text, juce::Colour colour);   // 32 x 13, presets page
juce::Image gpiIcon();   // 19 x 8, presets page

//==============================================================================
// PageBackgrounds.cpp
juce::Image pageBackground (const W9PageLayouts::Page& page);   // 611 x 407

//==============================================================================
// SignalFlowDiagrams.cpp
constexpr int numSignalFlowModes = 6;
juce::Image signalFlowDiagram (int mode);   // 500 x 300, mode 1 to 6

//==============================================================================
// AppIcon.cpp
juce::Image appIcon (int size);   // size x size
const juce::Array<int>& appIconSizes();   // 16 to 512

//==============================================================================
/** The artwork's typeface: DejaVu Sans where installed (fonts-dejavu-core), so that the
        images come out the same on every build machine; otherwise the default sans-serif.
    */
juce::Font artFont (float height, bool bold);

/** A path of a cog wheel centred on centre. */
juce::Path cogPath (juce::Point<float> centre, float outerRadius, float toothDepth, int teeth, float holeRadius);
}
