/*
 * Describes each page's layout as data. A Page carries its name, its PNG file name, a list of
 * widgets (kind, bounds, caption text, caption placement) and a list of meter groups. Page
 * builders add widgets at fixed pixel positions. Small factories fix the size and caption
 * placement for lamps, toggles and knobs. addMeters lays out a row of meters and records their
 * union as a group. The background painter reads the same records, so moving a widget here also
 * moves its painted caption.
 */
#include "W9PageLayouts.h"

namespace W9PageLayouts
{
namespace
{
Widget lamp (int x, int y, const juce::String& caption)
{
    // Lamps and toggles are 11 px squares captioned on the left; knobs are 77 px squares captioned
    // above.
    return { Kind::lamp, { x, y, 11, 11 }, caption, CaptionPlace::left };
}

Widget toggle (int x, int y, const juce::String& caption)
{
    return { Kind::toggle, { x, y, 11, 11 }, caption, CaptionPlace::left };
}

Widget knob (int x, int y, const juce::String& caption)
{
    return { Kind::knob, { x, y, 77, 77 }, caption, CaptionPlace::above };
}

void addMeters (Page& page, const juce::String& heading, int x, int count)
{
    juce::Rectangle<int> group;

    for (int n = 0; n < count; ++n)
    {
        // Meters are 12 by 90 at y 300, on a 20 px pitch. Eight meters from x 134 make a group
        // from 134 to 286.
        const juce::Rectangle<int> meter (x + 20 * n, 300, 12, 90);
        page.widgets.add ({ Kind::meter, meter, {}, CaptionPlace::none });
        // The first meter seeds the group, and each later one widens it. With a count of zero the
        // group stays empty.
        group = group.isEmpty() ? meter : group.getUnion (meter);
    }

    page.meterGroups.add ({ heading, group });
}
}

Page statusPage()
{
    Page page { "Status", "W9StatusPage.png", {}, {} };

    // Five columns of up to four lamp captions; nullptr marks an empty slot, which gets no lamp.
    const char* columns[5][4] = { { "1/2", "3/4", "5/6", "7/8" },
                                  { "AES", "SRC", "INT", "EXT" },
                                  { "GPIO", "ETH", "USB", nullptr },
                                  { "IN", "OUT", "VREF", nullptr },
                                  { "PSU1", "PSU2", nullptr, nullptr } };

    for (int c = 0; c < 5; ++c)
        for (int r = 0; r < 4; ++r)
            if (columns[c][r] != nullptr)
                page.widgets.add (lamp (72 + 120 * c, 167 + 22 * r, columns[c][r]));

    page.widgets.add (lamp (100, 325, "Upmix"));
    page.widgets.add (lamp (100, 347, "Downmix"));

    addMeters (page, "Inputs", 134, 8);
    addMeters (page, "Outputs", 370, 8);
    return page;
}

Page signalFlowPage()
{
    Page page { "Signal Flow", "W9SignalFlowPage.png", {}, {} };
    page.widgets.add ({ Kind::comboBox, { 160, 20, 300, 20 }, {}, CaptionPlace::none });
    // The icon's 500 by 300 size matches the images signalFlowDiagram returns.
    page.widgets.add ({ Kind::icon, { 60, 70, 500, 300 }, {}, CaptionPlace::none });
    return page;
}

Page upmixPage()
{
    Page page { "Upmix", "W9UpmixPage.png", {}, {} };

    // Knobs sit on a 130 px pitch in two rows, at y 56 and y 169. Toggles at y 9 fall inside the
    // header band painted from y 2 to 27.
    page.widgets.add (knob (15, 56, "Direct Sound"));
    page.widgets.add (knob (145, 56, "Front Ambience"));
    page.widgets.add (knob (275, 56, "Rear Ambience"));
    page.widgets.add (knob (80, 169, "Width"));
    page.widgets.add (knob (210, 169, "Divergence"));
    page.widgets.add (knob (390, 56, "L/R"));
    page.widgets.add (knob (520, 56, "Centre"));
    page.widgets.add (knob (390, 169, "Lfe"));
    page.widgets.add (knob (520, 169, "Ls/Rs"));

    page.widgets.add (toggle (60, 9, "Upmix"));
    page.widgets.add (toggle (135, 9, "Matrix"));
    page.widgets.add (toggle (210, 9, "Bypass"));
    page.widgets.add (toggle (516, 9, "5:1"));
    page.widgets.add (toggle (576, 9, "5:0"));

    page.widgets.add (lamp (100, 325, "Upmix"));

    addMeters (page, "Inputs", 196, 2);
    addMeters (page, "Outputs", 390, 6);
    return page;
}

Page downmixPage()
{
    Page page { "Downmix", "W9DownmixPage.png", {}, {} };

    page.widgets.add (knob (137, 56, "L/R"));
    page.widgets.add (knob (267, 56, "Centre"));
    page.widgets.add (knob (397, 56, "Lfe"));
    page.widgets.add (knob (202, 169, "Ls/Rs"));
    page.widgets.add (knob (332, 169, "Ls/Rs Ambience"));

    page.widgets.add (toggle (60, 9, "Lo/Ro"));
    page.widgets.add (toggle (135, 9, "Lt/Rt"));
    page.widgets.add (toggle (275, 9, "Adaptive Eq"));
    page.widgets.add (toggle (440, 9, "Ambience Mode"));
    page.widgets.add (toggle (585, 9, "Lfe On/Off"));

    page.widgets.add (lamp (100, 346, "Downmix"));

    addMeters (page, "Inputs", 156, 6);
    addMeters (page, "Outputs", 430, 2);
    return page;
}

Page presetsPage()
{
    Page page { "Presets", "W9PresetsPage.png", {}, {} };

    // Two rows of four boxes, on a 141 px horizontal and 180 px vertical pitch.
    for (int p = 0; p < 8; ++p)
    {
        const auto c = p % 4;
        const auto r = p / 4;
        page.widgets.add ({ Kind::box, { 27 + 141 * c, 40 + 180 * r, 135, 145 }, {}, CaptionPlace::none });
    }

    for (int p = 0; p < 8; ++p)
    {
        // Each label, two badges, combo box and icon are placed from one anchor per preset. For
        // example, p = 5 gives x 174, y 240, so its badges sit at (198, 276) and (238, 276).
        const auto x = 34 + 140 * (p % 4);
        const auto y = 60 + 180 * (p / 4);
        page.widgets.add ({ Kind::label, { x, y, 120, 20 }, {}, CaptionPlace::none });
        page.widgets.add ({ Kind::badge, { x + 24, y + 36, 32, 13 }, {}, CaptionPlace::none });
        page.widgets.add ({ Kind::badge, { x + 64, y + 36, 32, 13 }, {}, CaptionPlace::none });
        page.widgets.add ({ Kind::comboBox, { x + 42, y + 65, 60, 18 }, {}, CaptionPlace::none });
        page.widgets.add ({ Kind::icon, { x + 15, y + 69, 19, 8 }, {}, CaptionPlace::none });
    }

    return page;
}

Page setupPage()
{
    Page page { "Setup", "W9SetupPage.png", {}, {} };

    // Routing and sync combo boxes are stacked 30 px apart at x 204, with captions to their left.
    page.widgets.add ({ Kind::comboBox, { 204, 47, 280, 20 }, "Input Routing", CaptionPlace::left });
    page.widgets.add ({ Kind::comboBox, { 204, 77, 280, 20 }, "Output Routing", CaptionPlace::left });
    page.widgets.add ({ Kind::comboBox, { 204, 107, 280, 20 }, "Audio Sync", CaptionPlace::left });
    page.widgets.add ({ Kind::comboBox, { 204, 137, 280, 20 }, "5:1 Silence Detect", CaptionPlace::left });
    // This button lies over the "Setup" caption and arrow painted by setupBackground at the same
    // place.
    page.widgets.add ({ Kind::button, { 535, 160, 60, 30 }, {}, CaptionPlace::none });
    page.widgets.add ({ Kind::label, { 380, 210, 160, 18 }, "IP Address", CaptionPlace::left });
    page.widgets.add ({ Kind::label, { 380, 240, 160, 18 }, "Subnet Mask", CaptionPlace::left });
    page.widgets.add ({ Kind::label, { 380, 270, 157, 18 }, "Mac Address", CaptionPlace::left });
    page.widgets.add (lamp (204, 244, "DHCP On"));
    page.widgets.add (lamp (204, 274, "Broadcast On"));
    page.widgets.add ({ Kind::label, { 198, 341, 60, 20 }, "Hardware Version", CaptionPlace::left });
    page.widgets.add ({ Kind::label, { 198, 367, 60, 20 }, "Firmware Version", CaptionPlace::left });
    return page;
}

juce::Array<Page> allPages()
{
    // Pages come in a fixed order: status, signal flow, upmix, downmix, presets, setup.
    return { statusPage(), signalFlowPage(), upmixPage(), downmixPage(), presetsPage(), setupPage() };
}
}
