#include "editors/W9LookAndFeel.h"

#include "look/RemoteColours.h"
#include "look/RemoteLookAndFeel.h"
#include "editors/LedComponent.h"

namespace
{
struct ColourPair
{
    int id;
    juce::uint32 argb;
};

// clang-format off
    constexpr ColourPair colourTable[] =
    {
        { 0x1000100, 0xffdddddd },  // TextButton button
        { 0x1000101, 0xff4444ff },  // TextButton button on
        { 0x1000103, 0xff000000 },  // TextButton text on
        { 0x1000102, 0xff000000 },  // TextButton text off
        { 0x1000d00, 0xffdddddd },  // ComboBox button
        { 0x1000c00, 0xb2808080 },  // ComboBox outline
        { 0x1006501, 0xffffffff },  // ToggleButton text
        { 0x1000200, 0xffffffff },  // TextEditor background
        { 0x1000201, 0xffffffff },  // TextEditor text
        { 0x1000202, 0x401111ee },  // TextEditor highlight
        { 0x1000203, 0xffffffff },  // TextEditor highlighted text
        { 0x1000205, 0x00000000 },  // TextEditor outline
        { 0x1000206, 0xffdddddd },  // TextEditor focused outline
        { 0x1000207, 0x38000000 },  // TextEditor shadow
        { 0x1000204, 0xff000000 },  // caret
        { 0x1000280, 0x22000000 },  // Label background
        { 0x1000284, 0xffffffff },  // Label background while editing
        { 0x1000281, 0xffffffff },  // Label text
        { 0x1000282, 0x00000000 },  // Label outline
        { 0x1000300, 0x00000000 },  // ScrollBar background
        { 0x1000400, 0xffffffff },  // ScrollBar thumb
        { 0x1000501, 0x4c000000 },  // TreeView lines
        { 0x1000500, 0x00000000 },  // TreeView background
        { 0x1000502, 0x80ff0000 },  // TreeView drag-and-drop indicator
        { 0x1000700, 0xffffffff },  // PopupMenu background
        { 0x1000600, 0xff000000 },  // PopupMenu text
        { 0x1000601, 0xff000000 },  // PopupMenu header text
        { 0x1000800, 0xffffffff },  // PopupMenu highlighted text
        { 0x1000900, 0x991111aa },  // PopupMenu highlighted background
        { 0x1000a00, 0xff000000 },  // ComboBox text
        { 0x1000b00, 0xffffffff },  // ComboBox background
        { 0x1000e00, 0x99000000 },  // ComboBox arrow
        { 0x1002800, 0xffffffff },  // ListBox background
        { 0x1002810, 0xb2808080 },  // ListBox outline
        { 0x1002820, 0xff000000 },  // ListBox text
        { 0x1001200, 0xff000000 },  // Slider background
        { 0x1001300, 0xff808080 },  // Slider thumb
        { 0x1001310, 0xff000000 },  // Slider track
        { 0x1001311, 0xffffa500 },  // Slider rotary fill
        { 0x1001312, 0x66000000 },  // Slider rotary outline
        { 0x1001400, 0xffffffff },  // Slider text box text
        { 0x1001500, 0xffff0000 },  // Slider text box background
        { 0x1001600, 0x401111ee },  // Slider text box highlight
        { 0x1001700, 0xff000000 },  // Slider text box outline
        { 0x1005700, 0xffff0000 },  // ResizableWindow background
        { 0x1001800, 0xffededed },  // AlertWindow background
        { 0x1001810, 0xff000000 },  // AlertWindow text
        { 0x1001820, 0xff666666 },  // AlertWindow outline
        { 0x1001900, 0xffeeeeee },  // ProgressBar background
        { 0x1001a00, 0xffaaaaee },  // ProgressBar foreground
        { 0x1001b00, 0xffeeeebb },  // TooltipWindow background
        { 0x1001c00, 0xff000000 },  // TooltipWindow text
        { 0x1001c10, 0x4c000000 },  // TooltipWindow outline
        { 0x1005800, 0xffd3d3d3 },  // TabbedComponent background
        { 0x1005801, 0x00000000 },  // TabbedComponent outline
        { 0x1005812, 0x80000000 },  // TabbedButtonBar tab outline
        { 0x1005814, 0x90000000 },  // TabbedButtonBar front outline
        { 0x1003200, 0xfff6f8f9 },  // Toolbar background
        { 0x1003210, 0x4c000000 },  // Toolbar separator
        { 0x1003220, 0x4c0000ff },  // Toolbar button mouse-over background
        { 0x1003230, 0x800000ff },  // Toolbar button mouse-down background
        { 0x1003240, 0xff000000 },  // Toolbar label text
        { 0x1003250, 0xffff0000 },  // Toolbar editing-mode outline
        { 0x1001f00, 0xcc1111ee },  // HyperlinkButton text
        { 0x1005400, 0x66000000 },  // GroupComponent outline
        { 0x1005410, 0xff000000 },  // GroupComponent text
        { 0x1000540, 0x401111ee },  // file list highlight
        { 0x1000541, 0xff000000 },  // file list text
        { 0x1000440, 0x66dddddd },  // lasso fill
        { 0x1000441, 0x99111111 },  // lasso outline
        { 0x1007000, 0xffe5e5e5 },  // colour selector background
        { 0x1007001, 0xff000000 },  // colour selector label text
        { 0x100ad00, 0x00000000 },  // key-mapping editor background
        { 0x100ad01, 0xff000000 },  // key-mapping editor text
        { 0x1004100, 0xffffffff },  // file search path list background
        { 0x1000850, 0xff000000 },  // file chooser title text
        { 0x1004010, 0xff000000 },  // DrawableButton text
    };
// clang-format on

const juce::Colour scrollbarColour (0xff282828);
}

//==============================================================================
W9LookAndFeel::W9LookAndFeel()
{
    for (auto& pair : colourTable)
        setColour (pair.id, juce::Colour (pair.argb));

    // Where the typeface is missing the framework's sans-serif stays, rather than a name that
    // would draw no text at all if this look were ever the default.
    if (RemoteLookAndFeel::isTypefaceInstalled (typefaceName))
        setDefaultSansSerifTypefaceName (typefaceName);
}

W9LookAndFeel::~W9LookAndFeel() = default;

//==============================================================================
void W9LookAndFeel::drawScrollbarButton (juce::Graphics& g, juce::ScrollBar& bar, int width, int height,
                                         int buttonDirection, bool isScrollbarVertical,
                                         bool isMouseOverButton, bool isButtonDown)
{
    g.fillAll (scrollbarColour);
    LookAndFeel_V2::drawScrollbarButton (g, bar, width, height, buttonDirection, isScrollbarVertical,
                                         isMouseOverButton, isButtonDown);
}

void W9LookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                   bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool, bool)
{
    g.setColour (scrollbarColour);
    g.fillRect (x, y, width, height);
    g.drawRect (x, y, width, height, 1);

    const auto thumb = (isScrollbarVertical ? juce::Rectangle<int> (x, thumbStartPosition, width, thumbSize)
                                            : juce::Rectangle<int> (thumbStartPosition, y, thumbSize, height))
                           .reduced (1)
                           .toFloat();

    if (thumb.isEmpty())
        return;

    // The gradient runs across the bar's thickness.
    const auto gradient = isScrollbarVertical
        ? juce::ColourGradient (juce::Colour (0xffeeeeee), thumb.getX(), 0.0f, juce::Colour (0xff8c8c8c), thumb.getRight(), 0.0f, false)
        : juce::ColourGradient (juce::Colour (0xffeeeeee), 0.0f, thumb.getY(), juce::Colour (0xff8c8c8c), 0.0f, thumb.getBottom(), false);

    g.setGradientFill (gradient);
    g.fillRoundedRectangle (thumb, 3.0f);
}

//==============================================================================
void W9LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                          bool, bool)
{
    g.setColour (backgroundColour);
    g.fillRoundedRectangle (RemoteLookAndFeel::getButtonBackgroundArea (button), 2.0f);
}

void W9LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto on = button.getToggleState();
    const auto width = button.getWidth();
    const auto height = button.getHeight();

    if (button.getButtonText().isNotEmpty())
    {
        RemoteLookAndFeel::drawToggleBox (g, { (float) (width - 10), (float) ((height - 10) / 2), 10.0f, 10.0f }, on);

        g.setColour (button.findColour (juce::ToggleButton::textColourId));
        g.setFont (juce::Font ((float) height * 0.8f));

        if (! button.isEnabled())
            g.setOpacity (0.5f);

        g.drawFittedText (button.getButtonText(), 0, 0, width - 14, height, juce::Justification::centredRight, 10);
        return;
    }

    const auto area = button.getLocalBounds().toFloat();

    if (isNotRead (button))
    {
        g.setColour (LedComponent::notReadColour);
        g.drawRect (area.reduced (0.5f), 1.0f);
        return;
    }

    if (on)
    {
        g.setColour (RemoteColours::lampGreen);
        g.fillRect (area);
        g.setColour (juce::Colours::black);
        g.drawRect (area, 1.5f);
    }
    else
    {
        RemoteLookAndFeel::drawToggleCross (g, area.reduced (1.5f));
    }
}

//==============================================================================
void W9LookAndFeel::fillTextEditorBackground (juce::Graphics& g, int, int, juce::TextEditor& editor)
{
    g.fillAll (editor.findColour (juce::TextEditor::backgroundColourId));
}

void W9LookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (juce::Colour (0xffd3d3d3));
    g.drawRect (0, 0, width, height, 1);
}

//==============================================================================
void W9LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox&)
{
    g.setColour (RemoteColours::slateComboBox);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 2.0f);

    g.setColour (juce::Colour (0xff555555));
    g.fillPath (RemoteLookAndFeel::createComboBoxArrow (width, height));
}

//==============================================================================
void W9LookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    if (! label.isBeingEdited())
    {
        const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = label.getFont();

        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);
        g.drawFittedText (label.getText(), 0, 0, label.getWidth() - 2, label.getHeight(),
                          label.getJustificationType(),
                          juce::jmax (1, (int) ((float) label.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());

        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
        g.drawRect (label.getLocalBounds());
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
        g.drawRect (label.getLocalBounds());
    }
}

juce::Font W9LookAndFeel::getLabelFont (juce::Label& label)
{
    return juce::Font ((float) label.getHeight() * 0.8f);
}

//==============================================================================
void W9LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                      float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto cx = (float) x + (float) width * 0.5f;
    const auto cy = (float) y + (float) height * 0.5f;
    const auto r = juce::jmin (width / 2, height / 2) - 2;
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    // The disc.
    const auto d = (float) r + 0.5f;
    const auto disc = juce::Rectangle<float> (d, d).withCentre ({ cx, cy });

    g.setColour (ColourMaths::withAlpha (slider.findColour (juce::Slider::backgroundColourId), 0.75));
    g.fillEllipse (disc);
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.drawEllipse (disc, 2.0f);

    // The track ring over the whole arc, then the pointer and the part that shows the value.
    const auto ring = juce::Rectangle<float> (cx - (float) r + 5.0f, cy - (float) r + 5.0f,
                                              2.0f * (float) (r - 5), 2.0f * (float) (r - 5));

    juce::Path track;
    track.addPieSegment (ring, rotaryStartAngle, rotaryEndAngle, 0.9f);
    g.setColour (ColourMaths::withAlpha (slider.findColour (juce::Slider::trackColourId), 0.75));
    g.fillPath (track);

    // A value nobody has read has no position to show.
    if (isNotRead (slider))
        return;

    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    juce::Path pointer;
    pointer.addLineSegment ({ 0.0f, -d / 2.0f, 0.0f, -2.0f }, 2.0f);
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (cx, cy));

    // A level that can go below 0 grows its arc from the angle of 0, wherever the arc's angles
    // are counted from (a W9 knob's run from 2 pi - 2.1 to 2 pi + 2.1).
    const auto bipolar = slider.getMinimum() < 0.0;
    const auto zeroAngle = rotaryStartAngle + (float) slider.valueToProportionOfLength (0.0) * (rotaryEndAngle - rotaryStartAngle);
    const auto from = bipolar ? juce::jmin (zeroAngle, angle) : rotaryStartAngle;
    const auto to = bipolar ? juce::jmax (zeroAngle, angle) : angle;

    juce::Path value;
    value.addPieSegment (ring, from, to, 0.9f);
    g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
    g.fillPath (value);
}

//==============================================================================
namespace
{
const juce::Identifier notReadProperty { "W9NotRead" };
}

void W9LookAndFeel::setNotRead (juce::Component& component, bool notRead)
{
    if (isNotRead (component) == notRead)
        return;

    component.getProperties().set (notReadProperty, notRead);
    component.repaint();
}

bool W9LookAndFeel::isNotRead (const juce::Component& component)
{
    return (bool) component.getProperties()[notReadProperty];
}

//==============================================================================
int W9LookAndFeel::getTabButtonBestWidth (juce::TabBarButton&, int)
{
    return 124;
}

void W9LookAndFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    juce::Path shape;
    createTabButtonShape (button, shape, isMouseOver, isMouseDown);

    const auto activeArea = button.getActiveArea();
    shape.applyTransform (juce::AffineTransform::translation ((float) activeArea.getX(), (float) activeArea.getY()));

    juce::DropShadow (juce::Colours::black.withAlpha (0.5f), 2, { 0, 1 }).drawForPath (g, shape);

    fillTabButtonShape (button, g, shape, isMouseOver, isMouseDown);
    drawTabButtonText (button, g, isMouseOver, isMouseDown);
}

juce::Path W9LookAndFeel::createTabShape (juce::TabbedButtonBar::Orientation orientation, float w, float h)
{
    const auto vertical = orientation == juce::TabbedButtonBar::TabsAtLeft || orientation == juce::TabbedButtonBar::TabsAtRight;
    const auto depth = (int) (vertical ? w : h);

    // The framework's overlap for this depth (1 + depth / 3), not the look's own.
    const auto i = 0.8f * (float) (1 + depth / 3);
    const auto overhang = 4.0f;

    juce::Path p;

    switch (orientation)
    {
        case juce::TabbedButtonBar::TabsAtBottom:
            p.startNewSubPath (0.0f, 0.0f);
            p.lineTo (i, h);
            p.lineTo (w - i, h);
            p.lineTo (w, 0.0f);
            p.lineTo (w + overhang, -overhang);
            p.lineTo (-overhang, -overhang);
            break;

        case juce::TabbedButtonBar::TabsAtLeft:
            p.startNewSubPath (w, 0.0f);
            p.lineTo (0.0f, i);
            p.lineTo (0.0f, h - i);
            p.lineTo (w, h);
            p.lineTo (w + overhang, h + overhang);
            p.lineTo (w + overhang, -overhang);
            break;

        case juce::TabbedButtonBar::TabsAtRight:
            p.startNewSubPath (0.0f, 0.0f);
            p.lineTo (w, i);
            p.lineTo (w, h - i);
            p.lineTo (0.0f, h);
            p.lineTo (-overhang, h + overhang);
            p.lineTo (-overhang, -overhang);
            break;

        case juce::TabbedButtonBar::TabsAtTop:
        default:
            p.startNewSubPath (0.0f, h);
            p.lineTo (i, 0.0f);
            p.lineTo (w - i, 0.0f);
            p.lineTo (w, h);
            p.lineTo (w + overhang, h + overhang);
            p.lineTo (-overhang, h + overhang);
            break;
    }

    p.closeSubPath();
    return p.createPathWithRoundedCorners (1.0f);
}

void W9LookAndFeel::createTabButtonShape (juce::TabBarButton& button, juce::Path& p, bool, bool)
{
    const auto area = button.getActiveArea();
    p = createTabShape (button.getTabbedButtonBar().getOrientation(), (float) area.getWidth(), (float) area.getHeight());
}

void W9LookAndFeel::fillTabButtonShape (juce::TabBarButton& button, juce::Graphics& g, const juce::Path& path, bool, bool)
{
    const auto background = button.getTabBackgroundColour();
    const auto isFront = button.isFrontTab();

    g.setColour (isFront ? background : ColourMaths::darken (background, 0.4));
    g.fillPath (path);

    const auto outlineId = isFront ? juce::TabbedButtonBar::frontOutlineColourId : juce::TabbedButtonBar::tabOutlineColourId;
    g.setColour (button.findColour (outlineId, false).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.strokePath (path, juce::PathStrokeType (1.0f));
}

//==============================================================================
void W9LookAndFeel::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent&)
{
    g.fillAll (RemoteColours::slate);
}

void W9LookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent&, const juce::String& columnName,
                                           int, int width, int height, bool, bool, int columnFlags)
{
    auto w = (float) (width - 4);
    const auto h = (float) height;
    const auto forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;
    const auto backwards = (columnFlags & juce::TableHeaderComponent::sortedBackwards) != 0;

    if (forwards || backwards)
    {
        const auto f = forwards ? 0.35f : 0.65f;
        const auto x1 = w - 0.625f * h;

        juce::Path arrow;
        arrow.addTriangle (x1, h - f * h, x1 + 0.25f * h, f * h, x1 + 0.5f * h, h - f * h);
        g.setColour (juce::Colour (0x99000000));
        g.fillPath (arrow);

        w = (float) (int) (w - 0.625f * h);
    }

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (11.0f, juce::Font::bold).withExtraKerningFactor (0.2f));
    g.drawFittedText (columnName, 2, 0, (int) w - 2, height, juce::Justification::centredLeft, 1);
}

//==============================================================================
void W9LookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                     double progress, const juce::String& textToShow)
{
    g.fillAll (RemoteColours::ink);

    if (progress >= 0.0 && progress < 1.0)
    {
        g.setColour (juce::Colours::red);
        g.fillRect (juce::Rectangle<float> (1.0f, 1.0f, (float) (progress * (width - 2)), (float) (height - 2)));
    }
    else
    {
        juce::Graphics::ScopedSaveState state (g);
        RemoteLookAndFeel::drawIndeterminateStripes (g, width, height, bar.findColour (juce::ProgressBar::foregroundColourId));
    }

    if (textToShow.isNotEmpty())
    {
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font ((float) height * 0.7f, juce::Font::bold));
        g.drawText (textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
}
