#include "Gallery.h"

#include "look/RemoteColours.h"
#include "editors/BargraphComponent.h"
#include "editors/ImageTabbedComponent.h"
#include "editors/ImageTextButton.h"
#include "editors/LedComponent.h"
#include "editors/RestrictedLabel.h"
#include "editors/W9LookAndFeel.h"

namespace
{
const juce::Colour pageColour (0xff23272d);

template <typename ComponentType>
ComponentType* w9 (ComponentType* c, W9LookAndFeel& lf)
{
    c->setLookAndFeel (&lf);
    return c;
}

/** A sheet whose tiles use the W9 look; the look outlives the tiles. */
struct W9Sheet
{
    W9Sheet (const juce::String& title, int width) : sheet (title, width) {}

    ~W9Sheet()
    {
        for (auto* c : sheet.getChildren())
            c->setLookAndFeel (nullptr);
    }

    W9LookAndFeel lf;
    GallerySheet sheet;
};

juce::Slider* knob (double min, double max, double step, double value)
{
    auto* slider = new juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    slider->setRange (min, max, step);
    slider->setRotaryParameters (-2.1f, 2.1f, true);
    slider->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 16);
    slider->setValue (value, juce::dontSendNotification);
    return slider;
}

juce::TabbedComponent* tabs (juce::TabbedButtonBar::Orientation orientation)
{
    auto* t = new juce::TabbedComponent (orientation);
    t->setTabBarDepth (29);
    t->setColour (juce::TabbedComponent::backgroundColourId, juce::Colour (0xffeeeeee));
    t->setOutline (0);

    for (auto* name : { "Status", "Signal Flow", "Upmix" })
        t->addTab (name, RemoteColours::slateTab, new juce::Component(), true);

    t->setCurrentTabIndex (1, false);
    return t;
}

/** An image text button drawn as if pressed. */
struct PressedImageTextButton : public ImageTextButton
{
    using ImageTextButton::ImageTextButton;
    void paintButton (juce::Graphics& g, bool, bool) override { ImageTextButton::paintButton (g, false, true); }
};
}

int Gallery::writeW9LookSheets (const juce::File& folder)
{
    W9Sheet s ("W9LookAndFeel", 1000);
    auto& sheet = s.sheet;
    auto& lf = s.lf;

    const char* orientationNames[] = { "top", "bottom", "left", "right" };
    const juce::TabbedButtonBar::Orientation orientations[] = { juce::TabbedButtonBar::TabsAtTop, juce::TabbedButtonBar::TabsAtBottom,
                                                                juce::TabbedButtonBar::TabsAtLeft, juce::TabbedButtonBar::TabsAtRight };

    for (int i = 0; i < 4; ++i)
    {
        const auto vertical = i >= 2;
        sheet.addTile (juce::String ("tabs at the ") + orientationNames[i], w9 (tabs (orientations[i]), lf),
                       vertical ? 200 : 400, vertical ? 400 : 120);
    }

    sheet.newRow();

    sheet.addTile ("knob -6..6 at 2.5", w9 (knob (-6.0, 6.0, 0.1, 2.5), lf), 77, 77, pageColour);
    sheet.addTile ("knob -6..6 at -4", w9 (knob (-6.0, 6.0, 0.1, -4.0), lf), 77, 77, pageColour);
    sheet.addTile ("knob 0..100 at 70", w9 (knob (0.0, 100.0, 1.0, 70.0), lf), 77, 77, pageColour);
    auto* greyed = w9 (knob (-12.0, 0.0, 0.1, -3.0), lf);
    greyed->setEnabled (false);
    greyed->setAlpha (0.2f);
    sheet.addTile ("knob disabled, alpha 0.2", greyed, 77, 77, pageColour);

    for (auto on : { true, false })
    {
        auto* toggle = w9 (new juce::ToggleButton(), lf);
        toggle->setToggleState (on, juce::dontSendNotification);
        sheet.addTile (on ? "toggle on" : "toggle off", toggle, 11, 11, pageColour);
    }

    for (auto on : { true, false })
    {
        auto* toggle = w9 (new juce::ToggleButton ("Bypass"), lf);
        toggle->setToggleState (on, juce::dontSendNotification);
        sheet.addTile (on ? "toggle with text on" : "with text off", toggle, 90, 20, pageColour);
    }

    sheet.newRow();

    auto* combo = w9 (new juce::ComboBox ("Audio Sync"), lf);
    combo->addItem ("AES (pair 1)", 1);
    combo->addItem ("Internal Clock - SRC Enabled", 2);
    combo->setSelectedId (2, juce::dontSendNotification);
    sheet.addTile ("ComboBox", combo, 280, 20, pageColour);

    auto* gpi = w9 (new juce::ComboBox ("GPI1"), lf);
    gpi->addItem ("<none>", 1);
    gpi->setSelectedId (1, juce::dontSendNotification);
    sheet.addTile ("ComboBox 60 wide", gpi, 60, 18, pageColour);

    auto* label = w9 (new juce::Label ({}, "2.0.11"), lf);
    label->setFont (juce::Font (12.5f, juce::Font::bold));
    label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    sheet.addTile ("Label (version)", label, 60, 20, pageColour);

    auto* plain = w9 (new juce::Label ({}, "Label"), lf);
    sheet.addTile ("Label (table colours)", plain, 80, 20, pageColour);

    auto* disabled = w9 (new juce::Label ({}, "Disabled"), lf);
    disabled->setEnabled (false);
    sheet.addTile ("Label disabled", disabled, 80, 20, pageColour);

    auto* button = w9 (new juce::TextButton ("Apply"), lf);
    sheet.addTile ("TextButton", button, 80, 24, pageColour);

    auto* editor = w9 (new juce::TextEditor(), lf);
    editor->setText ("text");
    editor->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    sheet.addTile ("TextEditor", editor, 100, 22, pageColour);
    sheet.newRow();

    auto* bar = w9 (new juce::ScrollBar (true), lf);
    bar->setRangeLimits (0.0, 100.0);
    bar->setCurrentRange (30.0, 25.0);
    sheet.addTile ("ScrollBar", bar, 16, 150, pageColour);

    auto* hbar = w9 (new juce::ScrollBar (false), lf);
    hbar->setRangeLimits (0.0, 100.0);
    hbar->setCurrentRange (10.0, 40.0);
    sheet.addTile ("ScrollBar horizontal", hbar, 200, 16, pageColour);

    for (auto flags : { (int) juce::TableHeaderComponent::sortedForwards, (int) juce::TableHeaderComponent::sortedBackwards })
    {
        auto* header = w9 (new juce::TableHeaderComponent(), lf);
        header->addColumn ("Preset", 1, 120);
        header->addColumn ("Name", 2, 160);
        header->setSortColumnId (2, flags == juce::TableHeaderComponent::sortedForwards);
        sheet.addTile (flags == juce::TableHeaderComponent::sortedForwards ? "table header, sorted forwards"
                                                                           : "sorted backwards",
                       header, 280, 22);
    }

    sheet.addDrawing ("ProgressBar 60 %", 160, 18, [&lf] (juce::Graphics& g, int w, int h) {
        double p = 0.6;
        juce::ProgressBar progress (p);
        lf.drawProgressBar (g, progress, w, h, 0.6, "60%");
    });
    sheet.addDrawing ("ProgressBar unknown", 160, 18, [&lf] (juce::Graphics& g, int w, int h) {
        double p = -1.0;
        juce::ProgressBar progress (p);
        lf.drawProgressBar (g, progress, w, h, -1.0, "Erasing");
    });
    sheet.newRow();

    return sheet.writeTo (folder.getChildFile ("w9_look.png"), 1.0f) ? 0 : 1;
}

int Gallery::writeWidgetSheets (const juce::File& folder)
{
    W9Sheet s ("Editor widgets", 1000);
    auto& sheet = s.sheet;
    auto& lf = s.lf;

    for (auto state : { 0, 1, 2, 5, -1 })
    {
        auto* led = new LedComponent();
        led->setState (state);
        sheet.addTile ("LedComponent " + juce::String (state), led, 11, 11, pageColour);
    }

    for (auto state : { 0, 1, 2 })
    {
        auto* led = new LedComponent();
        led->setState (state);
        sheet.addTile ("at 44 x 44", led, 44, 44, pageColour);
    }

    sheet.newRow();

    const std::pair<const char*, float> levels[] = { { "0", 0.0f }, { "-50 dB", 0.00316f }, { "-25 dB", 0.0562f }, { "-6 dB", 0.5f }, { "-1 dB", 0.891f }, { "1.0", 1.0f } };

    for (auto& level : levels)
    {
        auto* meter = new BargraphComponent();
        meter->setLevel (level.second);
        sheet.addTile (juce::String ("Bargraph ") + level.first, meter, 12, 90, pageColour);
    }

    sheet.newRow();

    const auto get = resourceImage ("GetBadge.png");
    const auto set = resourceImage ("SetBadge.png");

    sheet.addTile ("ImageTextButton GET", new ImageTextButton ({}, {}, get, get, {}), 32, 13, pageColour);
    sheet.addTile ("SET", new ImageTextButton ({}, {}, set, set, {}), 32, 13, pageColour);
    auto* pressed = new PressedImageTextButton ({}, {}, get, get, {});
    pressed->setToggleState (true, juce::dontSendNotification);
    sheet.addTile ("GET pressed", pressed, 32, 13, pageColour);

    juce::Image plate (juce::Image::ARGB, 80, 36, true);
    {
        juce::Graphics g (plate);
        g.setColour (juce::Colour (0xffb3b8be));
        g.fillRoundedRectangle (plate.getBounds().toFloat(), 4.0f);
    }

    sheet.addTile ("caption and name", new ImageTextButton ("Name", {}, plate, plate, "A"), 80, 36, pageColour);
    sheet.addTile ("name only, centred", new ImageTextButton ("Name", {}, plate, plate, {}), 80, 36, pageColour);
    auto* disabledButton = new ImageTextButton ("Name", {}, plate, plate, "A");
    disabledButton->setEnabled (false);
    sheet.addTile ("disabled: half opacity", disabledButton, 80, 36, pageColour);
    sheet.newRow();

    auto* name = w9 (new RestrictedLabel ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -"), lf);
    name->setText ("Preset 1", juce::dontSendNotification);
    name->setJustificationType (juce::Justification::centred);
    name->setColour (juce::Label::textColourId, juce::Colours::white);
    name->setColour (juce::Label::backgroundColourId, juce::Colours::black.withAlpha (0.5f));
    sheet.addTile ("RestrictedLabel (presets name)", name, 120, 20, juce::Colour (0xff5a6270));

    auto* plainTabs = w9 (new ImageTabbedComponent (juce::TabbedButtonBar::TabsAtTop), lf);
    plainTabs->setTabBarDepth (29);
    plainTabs->setColour (juce::TabbedComponent::backgroundColourId, juce::Colour (0xffeeeeee));
    plainTabs->addTab ("No image", RemoteColours::slateTab, new juce::Component(), true);
    plainTabs->addTab ("Second", RemoteColours::slateTab, new juce::Component(), true);
    sheet.addTile ("ImageTabbedComponent without images", plainTabs, 300, 100);

    auto* plainFramework = w9 (new juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop), lf);
    plainFramework->setTabBarDepth (29);
    plainFramework->setColour (juce::TabbedComponent::backgroundColourId, juce::Colour (0xffeeeeee));
    plainFramework->addTab ("No image", RemoteColours::slateTab, new juce::Component(), true);
    plainFramework->addTab ("Second", RemoteColours::slateTab, new juce::Component(), true);
    sheet.addTile ("plain TabbedComponent, to compare", plainFramework, 300, 100);
    sheet.newRow();

    return sheet.writeTo (folder.getChildFile ("w9_widgets.png"), 2.0f) ? 0 : 1;
}
