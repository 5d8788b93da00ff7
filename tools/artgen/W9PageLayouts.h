#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where the widgets of the six W9 editor pages lie (page coordinates, 611 x 407), with the
    caption that the page background prints for each. The artwork generator places the captions
    from these bounds; the gallery outlines them over the backgrounds to show the alignment.
*/
namespace W9PageLayouts
{
enum class Kind
{
    lamp,
    meter,
    knob,
    toggle,
    comboBox,
    label,
    button,
    badge,
    icon,
    box
};

enum class CaptionPlace
{
    none,   // no caption of its own (meters: their group has a heading)
    left,   // right-aligned, ending just left of the widget, vertically centred on it
    above   // centred above the widget
};

struct Widget
{
    Kind kind;
    juce::Rectangle<int> bounds;
    juce::String caption;
    CaptionPlace place;
};

/** A group of meters with a heading above it and a dB scale beside it. */
struct MeterGroup
{
    juce::String heading;
    juce::Rectangle<int> bounds;   // the union of the group's meters
};

struct Page
{
    juce::String name;   // the tab's name
    juce::String fileName;   // the background's file name
    juce::Array<Widget> widgets;
    juce::Array<MeterGroup> meterGroups;
};

constexpr int pageWidth = 611;
constexpr int pageHeight = 407;

Page statusPage();
Page signalFlowPage();
Page upmixPage();
Page downmixPage();
Page presetsPage();
Page setupPage();

/** The six pages in tab order. */
juce::Array<Page> allPages();

/** The lit area of a meter: its bounds less one pixel on every side. */
inline juce::Rectangle<int> meterLitArea (juce::Rectangle<int> meter) { return meter.reduced (1); }

/** The y position of a level in dB (0 to -50) on a meter whose lit area is given. */
inline float meterY (juce::Rectangle<int> litArea, float dB)
{
    return (float) litArea.getY() + (float) litArea.getHeight() * (-dB / 50.0f);
}
}
