#include "Gallery.h"

#include "W9PageLayouts.h"
#include "look/RemoteColours.h"
#include "editors/BargraphComponent.h"
#include "editors/ImageTabbedComponent.h"
#include "editors/ImageTextButton.h"
#include "editors/LedComponent.h"
#include "editors/RestrictedLabel.h"
#include "editors/W9LookAndFeel.h"

namespace
{
using namespace W9PageLayouts;

juce::Colour outlineColour (Kind kind)
{
    switch (kind)
    {
        case Kind::lamp: return juce::Colours::yellow;
        case Kind::meter: return juce::Colours::cyan;
        case Kind::knob: return juce::Colours::orange;
        case Kind::toggle: return juce::Colours::magenta;
        case Kind::comboBox: return juce::Colours::lime;
        case Kind::label: return juce::Colours::deepskyblue;
        case Kind::button: return juce::Colours::red;
        case Kind::badge: return juce::Colours::hotpink;
        case Kind::icon: return juce::Colours::white;
        case Kind::box: return juce::Colours::transparentBlack;
    }

    return juce::Colours::white;
}

juce::Image withOutlines (const Page& page)
{
    auto image = Gallery::resourceImage (page.fileName.toRawUTF8()).createCopy();
    juce::Graphics g (image);

    for (auto& w : page.widgets)
    {
        if (w.kind == Kind::box)
            continue;

        g.setColour (outlineColour (w.kind));
        g.drawRect (w.bounds, 1);
    }

    return image;
}

/** A page filled with stand-ins for its widgets, at their bounds. */
class PagePreview : public juce::Component
{
public:
    PagePreview (const Page& page, int signalFlowMode)
    {
        int n = 0;

        for (auto& w : page.widgets)
        {
            if (auto* c = createWidget (page, w, n++, signalFlowMode))
            {
                widgets.add (c);
                addAndMakeVisible (c);
                c->setBounds (w.bounds);
            }
        }
    }

private:
    juce::Component* createWidget (const Page& page, const Widget& w, int n, int signalFlowMode)
    {
        switch (w.kind)
        {
            case Kind::lamp:
            {
                auto* led = new LedComponent();
                led->setState ((n * 5) % 3 == 2 ? 2 : (n % 4 == 1 ? 0 : 1));
                return led;
            }

            case Kind::meter:
            {
                auto* meter = new BargraphComponent();
                meter->setLevel (0.02f + 0.12f * (float) (n % 8));
                return meter;
            }

            case Kind::knob:
            {
                auto* slider = new juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
                const auto bipolar = page.name == "Upmix" && w.caption != "Width" && w.caption != "Divergence";
                slider->setRange (page.name == "Downmix" ? -12.0 : (bipolar ? -6.0 : 0.0),
                                  page.name == "Downmix" ? 0.0 : (bipolar ? 6.0 : 100.0),
                                  bipolar || page.name == "Downmix" ? 0.1 : 1.0);
                slider->setRotaryParameters (-2.1f, 2.1f, true);
                slider->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 16);
                slider->setValue (bipolar ? 1.5 : (page.name == "Downmix" ? -3.0 : 40.0), juce::dontSendNotification);
                return slider;
            }

            case Kind::toggle:
            {
                auto* toggle = new juce::ToggleButton();
                toggle->setToggleState (n % 2 == 0, juce::dontSendNotification);
                return toggle;
            }

            case Kind::comboBox:
            {
                auto* combo = new juce::ComboBox();
                const auto text = page.name == "Presets" ? "<none>"
                    : page.name == "Signal Flow"         ? "Simple Upmix"
                                                         : "Stereo + 5.1(TV) (Left, Right, L, R, C, LFE, LS, RS)";
                combo->addItem (text, 1);
                combo->setSelectedId (1, juce::dontSendNotification);

                if (page.name == "Signal Flow")
                {
                    const char* modes[] = { "Simple Upmix", "Simple Downmix", "Upmix with AutoDetect and CrossFade",
                                            "Downmix with AutoDetect and CrossFade",
                                            "Upmix + Downmix with AutoDetect and CrossFade", "Stand-Alone Upmix + Downmix" };
                    combo->clear (juce::dontSendNotification);

                    for (int i = 0; i < 6; ++i)
                        combo->addItem (modes[i], i + 1);

                    combo->setSelectedId (signalFlowMode, juce::dontSendNotification);
                }

                return combo;
            }

            case Kind::label:
            {
                if (page.name == "Presets")
                {
                    auto* label = new RestrictedLabel ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -");
                    label->setText ("Preset " + juce::String ((n - 8) / 5 + 1), juce::dontSendNotification);   // after the 8 boxes, 5 widgets a preset
                    label->setJustificationType (juce::Justification::centred);
                    label->setColour (juce::Label::backgroundColourId, juce::Colours::black.withAlpha (0.5f));
                    return label;
                }

                auto* label = new juce::Label();

                if (w.caption.endsWith ("Version"))
                {
                    label->setText (w.caption.startsWith ("Hardware") ? "2.0.11" : "1.4.2", juce::dontSendNotification);
                    label->setFont (juce::Font (12.5f, juce::Font::bold));
                    label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
                    label->setJustificationType (juce::Justification::centredLeft);
                    return label;
                }

                label->setText (w.caption == "IP Address"        ? "192.168.1.20"
                                    : w.caption == "Subnet Mask" ? "255.255.255.0"
                                                                 : "00-04-A3-12-34-56",
                                juce::dontSendNotification);
                label->setJustificationType (juce::Justification::centred);
                label->setColour (juce::Label::backgroundColourId, juce::Colours::white);
                label->setColour (juce::Label::textColourId, juce::Colours::black);

                if (w.caption != "Mac Address")
                    label->setAlpha (0.7f);

                return label;
            }

            case Kind::badge:
            {
                const auto image = Gallery::resourceImage (n % 5 == 4 ? "GetBadge.png" : "SetBadge.png");
                return new ImageTextButton ({}, {}, image, image, {});
            }

            case Kind::icon:
            {
                auto* icon = new juce::ImageComponent();
                icon->setImagePlacement (juce::RectanglePlacement::centred);

                if (page.name == "Signal Flow")
                    icon->setImage (Gallery::resourceImage (("SignalFlow" + juce::String (signalFlowMode) + ".png").toRawUTF8()));
                else
                    icon->setImage (Gallery::resourceImage ("GpiIcon.png"));

                return icon;
            }

            case Kind::button:
                return new juce::DrawableButton ("addDevice", juce::DrawableButton::ImageRaw);

            case Kind::box:
                break;
        }

        return nullptr;
    }

    juce::OwnedArray<juce::Component> widgets;
};

/** The W9 editor's tab frame: six tabs over their page backgrounds, one page shown. */
juce::Image renderFrame (int pageIndex, int signalFlowMode)
{
    W9LookAndFeel lf;
    const auto pages = allPages();

    ImageTabbedComponent frame (juce::TabbedButtonBar::TabsAtTop);
    frame.setLookAndFeel (&lf);
    frame.setTabBarDepth (29);
    frame.setColour (juce::TabbedComponent::backgroundColourId, juce::Colour (0xffeeeeee));
    frame.setOutline (0);

    juce::OwnedArray<PagePreview> previews;

    for (auto& page : pages)
    {
        auto* preview = previews.add (new PagePreview (page, signalFlowMode));
        frame.addTabImage (Gallery::resourceImage (page.fileName.toRawUTF8()));
        frame.addTab (page.name, RemoteColours::slateTab, preview, false);
    }

    frame.setSize (pageWidth, pageHeight + 29);
    frame.setCurrentTabIndex (pageIndex, false);

    auto image = frame.createComponentSnapshot (frame.getLocalBounds(), true, 1.0f);
    frame.setLookAndFeel (nullptr);
    return image;
}
}

int Gallery::writePageSheets (const juce::File& folder)
{
    int failures = 0;
    const auto pages = allPages();

    for (int i = 0; i < pages.size(); ++i)
    {
        const auto stem = "page_" + juce::String (i + 1) + "_" + pages[i].name.removeCharacters (" ").toLowerCase();
        failures += writeGalleryImage (withOutlines (pages[i]), folder.getChildFile (stem + "_outlines.png")) ? 0 : 1;

        if (pages[i].name == "Signal Flow")
        {
            for (int mode = 1; mode <= 6; ++mode)
                failures += writeGalleryImage (renderFrame (i, mode),
                                               folder.getChildFile (stem + "_mode" + juce::String (mode) + ".png"))
                    ? 0
                    : 1;
        }
        else
        {
            failures += writeGalleryImage (renderFrame (i, 1), folder.getChildFile (stem + "_frame.png")) ? 0 : 1;
        }
    }

    return failures;
}

int Gallery::writeArtworkSheet (const juce::File& folder)
{
    GallerySheet sheet ("Artwork at natural size and at 4 x", 900);

    // clang-format off
    struct Entry { const char* file; juce::Colour background; };
    // clang-format on
    const Entry entries[] = { { "AboutIcon.png", RemoteColours::blue }, { "SettingsIcon.png", RemoteColours::blue }, { "AddIcon.png", RemoteColours::blue }, { "CogRed.png", juce::Colours::white }, { "CogGrey.png", juce::Colours::white }, { "StatusMark.png", juce::Colours::white }, { "AlertIcon.png", juce::Colour (0xffeeeeee) }, { "GetBadge.png", juce::Colour (0xff5a6270) }, { "SetBadge.png", juce::Colour (0xff5a6270) }, { "GpiIcon.png", juce::Colour (0xff5a6270) } };

    for (auto& e : entries)
    {
        const auto image = resourceImage (e.file);
        sheet.addDrawing (
            juce::String (e.file) + " " + juce::String (image.getWidth()) + "x" + juce::String (image.getHeight()),
            image.getWidth(), image.getHeight(),
            [image] (juce::Graphics& g, int, int) { g.drawImageAt (image, 0, 0); }, e.background);
        sheet.addDrawing (
            "x 4", image.getWidth() * 4, image.getHeight() * 4,
            [image] (juce::Graphics& g, int w, int h) {
                g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
                g.drawImage (image, 0, 0, w, h, 0, 0, image.getWidth(), image.getHeight());
            },
            e.background);
    }

    sheet.newRow();

    // A device row as the tree draws it: status mark as a mask in the row's text colour.
    sheet.addDrawing (
        "tree rows (mask in red, cog icons)", 240, 60, [] (juce::Graphics& g, int, int) {
            const auto mark = resourceImage ("StatusMark.png");
            g.setColour (juce::Colours::red);
            g.drawImageAt (mark, 2, 4, true);
            g.drawText ("Rack 3 [Offline]", 22, 0, 200, 20, juce::Justification::left, false);
            g.drawImageAt (resourceImage ("CogGrey.png"), 2, 24);
            g.setColour (juce::Colours::black);
            g.drawText ("Rack 4", 22, 20, 200, 20, juce::Justification::left, false);
            g.drawImageAt (resourceImage ("CogRed.png"), 2, 44);
            g.drawText ("Rack 5 (editor open)", 22, 40, 200, 20, juce::Justification::left, false);
        },
        juce::Colours::white);

    for (int mode = 1; mode <= 6; ++mode)
    {
        const auto diagram = resourceImage (("SignalFlow" + juce::String (mode) + ".png").toRawUTF8());
        sheet.addDrawing (
            "SignalFlow" + juce::String (mode) + ".png", 500, 300,
            [diagram] (juce::Graphics& g, int, int) { g.drawImageAt (diagram, 0, 0); },
            juce::Colour (0xff23272d));
    }

    return sheet.writeTo (folder.getChildFile ("artwork.png"), 1.0f) ? 0 : 1;
}
