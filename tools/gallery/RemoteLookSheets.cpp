#include "Gallery.h"

#include "look/RemoteColours.h"
#include "look/RemoteLookAndFeel.h"
#include "look/RemoteLookAndFeel_DocumentWindowButton.h"
#include "look/ZVKImageButton.h"

namespace
{
juce::LookAndFeel& defaultLook() { return juce::LookAndFeel::getDefaultLookAndFeel(); }

/** A text button drawn as if the mouse were over it or pressing it. */
struct ForcedTextButton : public juce::TextButton
{
    ForcedTextButton (const juce::String& buttonText, juce::Colour colour, bool isOver, bool isDown)
        : TextButton (buttonText), over (isOver), down (isDown)
    {
        setColour (juce::TextButton::buttonColourId, colour);
    }

    void paintButton (juce::Graphics& g, bool, bool) override { TextButton::paintButton (g, over, down); }

    bool over, down;
};

std::unique_ptr<juce::Drawable> imageDrawable (const char* fileName)
{
    auto d = std::make_unique<juce::DrawableImage>();
    d->setImage (Gallery::resourceImage (fileName));
    return d;
}

void addButtons (GallerySheet& sheet)
{
    const juce::Colour background (0xff808080);   // the dialogs' grey

    for (auto colour : { juce::Colour (0x00000000), juce::Colours::white })
    {
        const auto name = colour.isTransparent() ? juce::String ("transparent") : juce::String ("white");
        sheet.addTile ("TextButton " + name, new ForcedTextButton ("Close", colour, false, false), 80, 24, background);
        sheet.addTile ("... mouse over", new ForcedTextButton ("Close", colour, true, false), 80, 24, background);
        sheet.addTile ("... pressed", new ForcedTextButton ("Close", colour, false, true), 80, 24, background);

        auto* joined = new ForcedTextButton ("Joined", colour, false, false);
        joined->setConnectedEdges (juce::Button::ConnectedOnRight);
        sheet.addTile ("... connected right", joined, 80, 24, background);
    }

    auto* reset = new ForcedTextButton ("Reset Devices", juce::Colours::white, false, false);
    reset->setColour (juce::TextButton::textColourOffId, juce::Colours::red);
    sheet.addTile ("Reset Devices", reset, 100, 24, background);
    sheet.newRow();

    for (auto on : { true, false })
        for (auto enabled : { true, false })
        {
            auto* toggle = new juce::ToggleButton ("Do UDP Broadcast");
            toggle->setToggleState (on, juce::dontSendNotification);
            toggle->setEnabled (enabled);
            sheet.addTile (juce::String ("toggle with text, ") + (on ? "on" : "off") + (enabled ? "" : ", disabled"),
                           toggle, 150, 24, RemoteColours::blue);
        }

    for (auto height : { 24, 11 })
        for (auto on : { true, false })
        {
            auto* toggle = new juce::ToggleButton();
            toggle->setToggleState (on, juce::dontSendNotification);
            sheet.addTile (juce::String ("no text, ") + (on ? "on" : "off") + ", " + juce::String (height) + " px",
                           toggle, height + 8, height, juce::Colours::white);
        }

    sheet.newRow();

    const char* icons[] = { "AboutIcon.png", "SettingsIcon.png", "AddIcon.png" };
    const char* tips[] = { "About", "Settings", "Add Device" };

    for (int i = 0; i < 3; ++i)
    {
        auto* button = new ZVKImageButton (tips[i]);
        auto image = imageDrawable (icons[i]);
        button->setImages (image.get(), image.get(), image.get(), image.get(),
                           image.get(), image.get(), image.get(), image.get());
        button->setColoursAndTooltip (juce::Colours::white, juce::Colour (0xff90ee90), tips[i]);
        sheet.addTile (juce::String ("ZVKImageButton ") + tips[i], button, 24, 24, RemoteColours::blue);

        sheet.addDrawing (
            "... mouse over", 24, 24, [button] (juce::Graphics& g, int, int) {
                if (auto* over = button->getOverImage())
                    over->draw (g, 1.0f);
            },
            RemoteColours::blue);
    }

    auto* drawable = new juce::DrawableButton ("Add Device", juce::DrawableButton::ImageAboveTextLabel);
    auto add = imageDrawable ("AddIcon.png");
    drawable->setImages (add.get());
    drawable->setColour (juce::DrawableButton::textColourId, juce::Colours::white);
    sheet.addTile ("DrawableButton image above text", drawable, 90, 56, RemoteColours::blue);
    sheet.newRow();
}

void addControls (GallerySheet& sheet)
{
    auto* combo = new juce::ComboBox ("sort");
    combo->addItem ("Device Name", 1);
    combo->addItem ("IP Address", 2);
    combo->setSelectedId (1, juce::dontSendNotification);
    sheet.addTile ("ComboBox", combo, 150, 20, RemoteColours::blue);

    auto* narrow = new juce::ComboBox ("narrow");
    narrow->addItem ("1", 1);
    narrow->setSelectedId (1, juce::dontSendNotification);
    sheet.addTile ("ComboBox 34 wide", narrow, 34, 20, RemoteColours::blue);

    auto* label = new juce::Label ({}, "Device Name");
    sheet.addTile ("Label", label, 130, 20, RemoteColours::blue);

    auto* disabledLabel = new juce::Label ({}, "Device Name");
    disabledLabel->setEnabled (false);
    sheet.addTile ("Label disabled", disabledLabel, 130, 20, RemoteColours::blue);

    auto* octet = new juce::Label ({}, "192");
    octet->setJustificationType (juce::Justification::centred);
    octet->setColour (juce::Label::backgroundColourId, juce::Colours::white);
    octet->setColour (juce::Label::textColourId, juce::Colours::black);
    sheet.addTile ("address field", octet, 66, 20, juce::Colour (0xff808080));

    auto* editor = new juce::TextEditor();
    editor->setText ("192.168.1.20");
    sheet.addTile ("TextEditor", editor, 130, 22, juce::Colours::white);
    sheet.newRow();

    for (auto vertical : { true, false })
    {
        auto* bar = new juce::ScrollBar (vertical);
        bar->setRangeLimits (0.0, 100.0);
        bar->setCurrentRange (20.0, 30.0);
        sheet.addTile (vertical ? "ScrollBar" : "ScrollBar horizontal", bar, vertical ? 8 : 150, vertical ? 120 : 8);
    }

    sheet.addDrawing ("ProgressBar 35 %", 160, 18, [] (juce::Graphics& g, int w, int h) {
        double p = 0.35;
        juce::ProgressBar bar (p);
        defaultLook().drawProgressBar (g, bar, w, h, 0.35, "35%");
    });
    sheet.addDrawing ("ProgressBar unknown", 160, 18, [] (juce::Graphics& g, int w, int h) {
        double p = -1.0;
        juce::ProgressBar bar (p);
        defaultLook().drawProgressBar (g, bar, w, h, -1.0, {});
    });

    sheet.addDrawing (
        "resizer bar", 150, 5, [] (juce::Graphics& g, int w, int h) { defaultLook().drawStretchableLayoutResizerBar (g, w, h, false, false, false); },
        juce::Colours::white);
    sheet.addDrawing (
        "... mouse over", 150, 5, [] (juce::Graphics& g, int w, int h) { defaultLook().drawStretchableLayoutResizerBar (g, w, h, false, true, false); },
        juce::Colours::white);
    sheet.addDrawing (
        "corner resizer, mouse over", 16, 16, [] (juce::Graphics& g, int w, int h) { defaultLook().drawCornerResizer (g, w, h, true, false); }, juce::Colours::white);
    sheet.addDrawing (
        "lasso", 80, 50, [] (juce::Graphics& g, int, int) {
            juce::Component lasso;
            lasso.setSize (60, 30);
            g.setOrigin ({ 10, 10 });
            defaultLook().drawLasso (g, lasso);
        },
        juce::Colours::white);
    sheet.newRow();

    auto* panel = new juce::PropertyPanel();
    juce::Array<juce::PropertyComponent*> rows;
    auto* broadcast = new juce::BooleanPropertyComponent (juce::Value (juce::var (true)), "Do UDP Broadcast", {});
    broadcast->setPreferredHeight (24);
    broadcast->setColour (juce::PropertyComponent::backgroundColourId, RemoteColours::paleGrey);
    rows.add (broadcast);
    rows.add (new juce::TextPropertyComponent (juce::Value (juce::var ("Studio 3 rack")), "Device Name", 40, false));
    auto* disabled = new juce::TextPropertyComponent (juce::Value (juce::var ("00-04-A3-12-34-56")), "Mac Address", 40, false);
    disabled->setEnabled (false);
    rows.add (disabled);
    panel->addProperties (rows);
    sheet.addTile ("PropertyPanel (on the wash of the property editor)", panel, 400, 80, RemoteColours::wash);
    sheet.newRow();
}

void addWindows (GallerySheet& sheet)
{
    auto* window = new juce::DocumentWindow ("Studio 3 Rack Unit", juce::Colours::white,
                                             juce::DocumentWindow::allButtons, false);
    window->setSize (420, 60);
    sheet.addTile ("DocumentWindow title bar (inactive)", window, 420, 60);

    sheet.addDrawing ("title bar with icon, text on the left", 420, 26, [] (juce::Graphics& g, int w, int h) {
        juce::DocumentWindow win ("ZVK Remote", juce::Colours::white, 0, false);
        auto icon = Gallery::resourceImage ("AlertIcon.png");
        defaultLook().drawDocumentWindowTitleBar (win, g, w, h, 4, w - 80, &icon, true);
    });
    sheet.newRow();

    for (auto kind : { juce::DocumentWindow::closeButton, juce::DocumentWindow::minimiseButton,
                       juce::DocumentWindow::maximiseButton })
    {
        std::shared_ptr<juce::Button> button (defaultLook().createDocumentWindowButton (kind));
        button->setSize (23, 26);

        // clang-format off
            struct State { const char* name; bool over, down, toggled, enabled; };
        // clang-format on
        const State states[] = { { "", false, false, false, true }, { " over", true, false, false, true }, { " down", false, true, false, true }, { " disabled", false, false, false, false }, { " toggled", false, false, true, true } };

        for (auto& s : states)
        {
            if (s.toggled && kind != juce::DocumentWindow::maximiseButton)
                continue;

            sheet.addDrawing (
                button->getName() + s.name, 23, 26, [button, s] (juce::Graphics& g, int, int) {
                    button->setToggleState (s.toggled, juce::dontSendNotification);
                    button->setEnabled (s.enabled);
                    if (auto* b = dynamic_cast<RemoteLookAndFeel_DocumentWindowButton*> (button.get()))
                        b->paintButton (g, s.over, s.down);
                },
                juce::Colours::white);
        }
    }

    sheet.newRow();

    for (auto icon : { juce::MessageBoxIconType::NoIcon, juce::MessageBoxIconType::WarningIcon })
    {
        auto* alert = defaultLook().createAlertWindow ("ZVK Remote",
                                                       icon == juce::MessageBoxIconType::NoIcon
                                                           ? "Are you sure ?"
                                                           : "The device did not answer. Check its network connection and try again.",
                                                       "OK", "Cancel", {}, icon, 2, nullptr);
        sheet.addTile (icon == juce::MessageBoxIconType::NoIcon ? "alert box" : "alert box with an icon type",
                       alert, alert->getWidth(), alert->getHeight());
    }

    sheet.newRow();

    const juce::String tip ("Add Device");
    const auto tipBounds = defaultLook().getTooltipBounds (tip, {}, { 0, 0, 1000, 1000 });
    sheet.addDrawing ("tooltip", tipBounds.getWidth(), tipBounds.getHeight(), [tip] (juce::Graphics& g, int w, int h) { defaultLook().drawTooltip (g, tip, w, h); });

    sheet.addDrawing ("popup menu", 230, 21 * 6 + 16 + 2, [] (juce::Graphics& g, int w, int h) {
        auto& lf = defaultLook();
        lf.drawPopupMenuBackground (g, w, h);

        // clang-format off
                              struct Item { const char* text; bool separator, active, highlighted, ticked, sub; const char* shortcut; };
        // clang-format on
        const Item items[] = { { "Update Firmware", false, true, false, false, false, "" },
                               { "Load Configuration", false, true, true, false, false, "" },
                               { "Save Configuration", false, false, false, false, false, "" },
                               { "", true, true, false, false, false, "" },
                               { "Ticked item", false, true, false, true, false, "" },
                               { "Sub-menu", false, true, false, false, true, "" },
                               { "With shortcut", false, true, false, false, false, "Ctrl+S" } };
        int y = 1;

        for (auto& item : items)
        {
            const auto itemH = item.separator ? 16 : 21;
            lf.drawPopupMenuItem (g, { 1, y, w - 2, itemH }, item.separator, item.active, item.highlighted,
                                  item.ticked, item.sub, item.text, item.shortcut, nullptr, nullptr);
            y += itemH;
        }
    });
    sheet.newRow();
}
}

int Gallery::writeRemoteLookSheets (const juce::File& folder)
{
    int failures = 0;

    {
        GallerySheet sheet ("RemoteLookAndFeel: buttons and toggles", 900);
        addButtons (sheet);
        failures += sheet.writeTo (folder.getChildFile ("remote_buttons.png"), 2.0f) ? 0 : 1;
    }
    {
        GallerySheet sheet ("RemoteLookAndFeel: controls", 900);
        addControls (sheet);
        failures += sheet.writeTo (folder.getChildFile ("remote_controls.png"), 2.0f) ? 0 : 1;
    }
    {
        GallerySheet sheet ("RemoteLookAndFeel: windows, alerts, tooltips, menus", 900);
        addWindows (sheet);
        failures += sheet.writeTo (folder.getChildFile ("remote_windows.png"), 1.0f) ? 0 : 1;
    }

    return failures;
}
