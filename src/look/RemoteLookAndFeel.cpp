#include "look/RemoteLookAndFeel.h"

#include "look/RemoteColours.h"
#include "look/RemoteLookAndFeel_DocumentWindowButton.h"

#include "BinaryData.h"

namespace
{
struct ColourPair
{
    int id;
    juce::uint32 argb;
};

// Applied in this order; a later pair for the same identifier replaces an earlier one.
// clang-format off
    constexpr ColourPair colourTable[] =
    {
        { 0x1000100, 0x00000000 },  // TextButton button
        { 0x1000101, 0x00000000 },  // TextButton button on
        { 0x1000103, 0xff000000 },  // TextButton text on
        { 0x1000102, 0xff000000 },  // TextButton text off
        { 0x1000d00, 0xffdddddd },  // ComboBox button
        { 0x1000c00, 0xffff0000 },  // ComboBox outline
        { 0x1006501, 0xffffffff },  // ToggleButton text
        { 0x1000200, 0xff222222 },  // TextEditor background
        { 0x1000201, 0xffffffff },  // TextEditor text
        { 0x1000202, 0xffdddddd },  // TextEditor highlight
        { 0x1000203, 0xff000000 },  // TextEditor highlighted text
        { 0x1000205, 0x00000000 },  // TextEditor outline
        { 0x1000206, 0x00000000 },  // TextEditor focused outline
        { 0x1000207, 0x00000000 },  // TextEditor shadow
        { 0x1000204, 0xff888888 },  // caret
        { 0x1000280, 0x00000000 },  // Label background
        { 0x1000282, 0x00000000 },  // Label outline
        { 0x1000281, 0xffffffff },  // Label text
        { 0x1000300, 0xff777777 },  // ScrollBar background
        { 0x1000400, 0x66ffffff },  // ScrollBar thumb
        { 0x1000501, 0xff000000 },  // TreeView lines
        { 0x1000500, 0x00000000 },  // TreeView background
        { 0x1000502, 0x80ff0000 },  // TreeView drag-and-drop indicator
        { 0x1000503, 0x19ffffff },  // TreeView selected item background
        { 0x1000700, 0xffffffff },  // PopupMenu background
        { 0x1000600, 0xff000000 },  // PopupMenu text
        { 0x1000601, 0xff000000 },  // PopupMenu header text
        { 0x1000800, 0xff000000 },  // PopupMenu highlighted text
        { 0x1000900, 0xffdddddd },  // PopupMenu highlighted background
        { 0x1000a00, 0xffffffff },  // ComboBox text
        { 0x1000b00, 0x00000000 },  // ComboBox background
        { 0x1000e00, 0xffffffff },  // ComboBox arrow
        { 0x1002800, 0xffffffff },  // ListBox background
        { 0x1002810, 0xffff0000 },  // ListBox outline
        { 0x1002820, 0xff000000 },  // ListBox text
        { 0x1001200, 0xff777777 },  // Slider background
        { 0x1001300, 0xffffffff },  // Slider thumb
        { 0x1001310, 0xaa000000 },  // Slider track
        { 0x1001311, 0xffbfe3a1 },  // Slider rotary fill
        { 0x1001312, 0x66000000 },  // Slider rotary outline
        { 0x1001400, 0xffffffff },  // Slider text box text
        { 0x1001500, 0x77000000 },  // Slider text box background
        { 0x1001600, 0xffdddddd },  // Slider text box highlight
        { 0x1001700, 0x00000000 },  // Slider text box outline
        { 0x1005700, 0xffe5e8f2 },  // ResizableWindow background
        { 0x1001800, 0xffeeeeee },  // AlertWindow background
        { 0x1001810, 0xff000000 },  // AlertWindow text
        { 0x1001820, 0xff666666 },  // AlertWindow outline
        { 0x1001900, 0xffeeeeee },  // ProgressBar background
        { 0x1001a00, 0xffaaaaee },  // ProgressBar foreground
        { 0x1001b00, 0xffeeeeee },  // TooltipWindow background
        { 0x1001c00, 0xff000000 },  // TooltipWindow text
        { 0x1001c10, 0x88000000 },  // TooltipWindow outline
        { 0x1005800, 0xff4c5f81 },  // TabbedComponent background
        { 0x1005801, 0xffff0000 },  // TabbedComponent outline
        { 0x1005812, 0x80000000 },  // TabbedButtonBar tab outline
        { 0x1005814, 0x90000000 },  // TabbedButtonBar front outline
        { 0x1003200, RemoteColours::argb::cream },        // Toolbar background
        { 0x1003210, 0x4c000000 },  // Toolbar separator
        { 0x1003230, RemoteColours::argb::lightGrey },    // Toolbar button mouse-down background
        { 0x1003220, RemoteColours::argb::navyDarker },   // Toolbar button mouse-over background
        { 0x1003240, 0xff000000 },  // Toolbar label text
        { 0x1003250, 0xffff0000 },  // Toolbar editing-mode outline
        { 0x1001f00, 0xcc1111ee },  // HyperlinkButton text
        { 0x1005400, 0x66000000 },  // GroupComponent outline
        { 0x1005410, 0xff000000 },  // GroupComponent text
        { 0x1000540, 0xffdddddd },  // file list highlight
        { 0x1000541, 0xff000000 },  // file list text: black, the list is white
        { 0x1000440, 0x22dddddd },  // lasso fill
        { 0x1000441, 0x99111111 },  // lasso outline
        { 0x1008300, 0x00000000 },  // PropertyComponent background
        { 0x1008301, 0xff000000 },  // PropertyComponent label text
        { 0x100e403, 0x00000000 },  // TextPropertyComponent outline
        { 0x100e401, 0x00000000 },  // TextPropertyComponent background
        { 0x100e402, 0xff000000 },  // TextPropertyComponent text
        { 0x1008300, 0x00000000 },  // PropertyComponent background (again)
        { 0x100e803, 0x00000000 },  // BooleanPropertyComponent outline
        { 0x100e801, RemoteColours::argb::paleGrey },     // BooleanPropertyComponent background
        { 0x1007000, 0xff000000 },  // colour selector background
        { 0x1007001, 0xff000000 },  // colour selector label text
        { 0x100ad00, RemoteColours::argb::keyMappingBackground },  // key-mapping editor background
        { 0x100ad01, 0xff000000 },  // key-mapping editor text
        { 0x1004100, 0xffffffff },  // file search path list background
        { 0x1000850, 0xff000000 },  // file chooser title text
        { 0x1004010, 0xff000000 },  // DrawableButton text
    };
// clang-format on

juce::Font plainFont (float height)
{
    return juce::Font (height);
}

}

//==============================================================================
RemoteLookAndFeel::RemoteLookAndFeel()
{
    for (auto& pair : colourTable)
        setColour (pair.id, juce::Colour (pair.argb));

    setDefaultSansSerifTypefaceName (typefaceName);
}

RemoteLookAndFeel::~RemoteLookAndFeel() = default;

//==============================================================================
bool RemoteLookAndFeel::isTypefaceInstalled (const juce::String& name)
{
    static const auto installed = juce::Font::findAllTypefaceNames();
    return installed.contains (name, true);
}

juce::Typeface::Ptr RemoteLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
    {
        if (isTypefaceInstalled (typefaceName))
        {
            juce::Font f (font);
            f.setTypefaceName (typefaceName);
            f.setTypefaceStyle (font.isBold() ? "Semibold" : "Regular");
            return juce::Typeface::createSystemTypefaceFor (f);
        }

        return juce::Font::getDefaultTypefaceForFont (font);
    }

    // A typeface asked for by a name that this system does not have would draw nothing at all;
    // the framework's own sans-serif stands in for it.
    const auto name = font.getTypefaceName();

    if (! name.startsWithChar ('<') && ! isTypefaceInstalled (name))
    {
        juce::Font f (font);
        f.setTypefaceName (juce::Font::getDefaultSansSerifFontName());
        return juce::Font::getDefaultTypefaceForFont (f);
    }

    return juce::Font::getDefaultTypefaceForFont (font);
}

//==============================================================================
void RemoteLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                       bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                       bool, bool)
{
    g.fillAll (RemoteColours::darkGrey);

    const auto thumb = isScrollbarVertical
        ? juce::Rectangle<int> (x, thumbStartPosition, width, thumbSize)
        : juce::Rectangle<int> (thumbStartPosition, y, thumbSize, height);

    g.setColour (findColour (juce::ScrollBar::thumbColourId));
    g.fillRoundedRectangle (thumb.reduced (1).toFloat(), 1.0f);
}

//==============================================================================
void RemoteLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& backgroundColour,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    auto colour = backgroundColour;

    if (shouldDrawButtonAsDown)
        colour = ColourMaths::darken (backgroundColour, 0.4);
    else if (shouldDrawButtonAsHighlighted)
        colour = backgroundColour.getAlpha() == 0 ? ColourMaths::withAlpha (juce::Colours::white, 0.1)
                                                  : ColourMaths::brighten (backgroundColour, 0.1);

    g.setColour (colour);
    g.fillRect (getButtonBackgroundArea (button));
}

juce::Font RemoteLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return plainFont ((float) buttonHeight * 0.75f);
}

void RemoteLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto on = button.getToggleState();
    const auto height = button.getHeight();

    if (button.getButtonText().isNotEmpty())
    {
        const auto side = (float) height * 0.6f;
        drawToggleBox (g, { (float) height * 0.2f, (float) height * 0.2f, side, side }, on);

        g.setColour (button.findColour (juce::ToggleButton::textColourId));
        g.setFont (plainFont (12.0f).withExtraKerningFactor (0.1f));

        if (! button.isEnabled())
            g.setOpacity (0.5f);

        g.drawFittedText (button.getButtonText(), 0, 0, button.getWidth() - 14, height,
                          juce::Justification::centredRight, 10);
        return;
    }

    const auto d = juce::jmin (22, height);
    const auto square = juce::Rectangle<int> (4, (height - d) / 2, d, d)
                            .reduced ((int) (0.1 * height))
                            .toFloat();

    if (on)
    {
        const auto r = square.reduced (1.5f);
        g.setColour (RemoteColours::lampGreen);
        g.fillRect (r);
        g.setColour (juce::Colours::black);
        g.drawRect (r, 1.5f);
    }
    else
    {
        drawToggleCross (g, square.reduced (3.0f));
    }
}

void RemoteLookAndFeel::drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool, bool)
{
    if (button.getStyle() != juce::DrawableButton::ImageAboveTextLabel)
        return;

    const auto imageBottom = (int) std::ceil (button.getImageBounds().getBottom());
    const auto textH = juce::jmin (16, button.getHeight() - imageBottom);

    if (textH <= 0)
        return;

    const auto colourId = button.getToggleState() ? juce::DrawableButton::textColourOnId
                                                  : juce::DrawableButton::textColourId;
    auto colour = button.findColour (colourId);

    if (! button.isEnabled())
        colour = ColourMaths::withAlpha (colour, 0.4);

    g.setColour (colour);
    g.setFont (plainFont ((float) textH));
    g.drawFittedText (button.getButtonText(), 0, imageBottom, button.getWidth(), button.getHeight() - imageBottom,
                      juce::Justification::centred, 1);
}

//==============================================================================
void RemoteLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int, int, juce::TextEditor& editor)
{
    g.fillAll (editor.findColour (juce::TextEditor::backgroundColourId));
}

void RemoteLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
    g.drawRect (0, 0, width, height, 1);
}

//==============================================================================
void RemoteLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                      juce::ComboBox& box)
{
    g.fillAll (box.findColour (juce::ComboBox::backgroundColourId));

    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.fillPath (createComboBoxArrow (width, height));
}

juce::Font RemoteLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return plainFont ((float) juce::roundToInt ((float) box.getHeight() * 0.8f));
}

void RemoteLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    LookAndFeel_V2::positionComboBoxText (box, label);
    label.setJustificationType (juce::Justification::left);
}

//==============================================================================
void RemoteLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    if (! label.isBeingEdited())
    {
        auto colour = label.findColour (juce::Label::textColourId);

        if (! label.isEnabled())
            colour = ColourMaths::withAlpha (colour, 0.8);

        const auto font = getLabelFont (label);
        const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());

        g.setColour (colour);
        g.setFont (font);
        g.drawFittedText (label.getText(), area, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());
    }

    g.setColour (label.findColour (juce::Label::outlineColourId));
    g.drawRect (label.getLocalBounds());
}

juce::Font RemoteLookAndFeel::getLabelFont (juce::Label& label)
{
    return plainFont ((float) label.getHeight() * 0.9f);
}

//==============================================================================
void RemoteLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto background = findColour (juce::PopupMenu::backgroundColourId);

    g.fillAll (background);
    g.setColour (ColourMaths::brighten (background, 0.4));
    g.drawRect (0, 0, width, height, 1);
}

void RemoteLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                           bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                           bool hasSubMenu, const juce::String& text,
                                           const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        r.removeFromTop (r.getHeight() / 2 - 1);

        g.setColour (juce::Colour (0x33000000));
        g.fillRect (r.removeFromTop (1));

        g.setColour (juce::Colour (0x66ffffff));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    auto r = area.reduced (1);
    auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);

    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r.reduced (2, 0));
        colour = findColour (juce::PopupMenu::highlightedTextColourId);
    }

    g.setColour (colour);

    if (! isActive)
        g.setOpacity (0.3f);

    auto font = getPopupMenuFont();
    const auto maxFontHeight = (float) area.getHeight() * 0.85f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    const auto iconArea = r.removeFromLeft (r.getHeight()).reduced (6).toFloat();

    if (icon != nullptr)
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    else if (isTicked)
        g.fillEllipse (iconArea.withSizeKeepingCentre (juce::jmin (iconArea.getWidth(), iconArea.getHeight()),
                                                       juce::jmin (iconArea.getWidth(), iconArea.getHeight())));

    if (hasSubMenu)
    {
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto cy = (float) r.getCentreY();

        juce::Path arrow;
        arrow.addTriangle (x, cy - arrowH * 0.5f, x, cy + arrowH * 0.5f, x + arrowH * 0.6f, cy);
        g.fillPath (arrow);
    }

    g.drawFittedText (text, r, juce::Justification::centredLeft, 1, 1.0f);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font.withHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Font RemoteLookAndFeel::getPopupMenuFont()
{
    return plainFont (20.0f);
}

void RemoteLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int,
                                                   int& idealWidth, int& idealHeight)
{
    // A separator keeps the size the menu proposes.
    if (isSeparator)
        return;

    idealHeight = 21;
    idealWidth = (int) std::ceil (getPopupMenuFont().getStringWidthFloat (text)) + 24;
}

void RemoteLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int, int, bool, juce::MenuBarComponent&)
{
    g.fillAll (RemoteColours::darkGrey);
}

int RemoteLookAndFeel::getDefaultMenuBarHeight()
{
    return 15;
}

juce::Font RemoteLookAndFeel::getMenuBarFont (juce::MenuBarComponent&, int, const juce::String&)
{
    return plainFont (16.0f);
}

//==============================================================================
juce::Image RemoteLookAndFeel::getAlertIcon()
{
    return juce::ImageCache::getFromMemory (BinaryData::AlertIcon_png, BinaryData::AlertIcon_pngSize);
}

juce::AlertWindow* RemoteLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                         const juce::String& button1, const juce::String& button2,
                                                         const juce::String& button3, juce::MessageBoxIconType iconType,
                                                         int numButtons, juce::Component* associatedComponent)
{
    if (numButtons != 2)
        return LookAndFeel_V3::createAlertWindow (title, message, button1, button2, button3, iconType, numButtons,
                                                  associatedComponent);

    // As the framework does it, with Return moved from the first answer to the second; Escape
    // ends the box with the second answer's 0 (AlertWindow's own Escape).
    auto* box = new juce::AlertWindow (title, message, iconType, associatedComponent);
    const juce::KeyPress firstLetter ((int) juce::CharacterFunctions::toLowerCase (button1[0]), 0, 0);
    juce::KeyPress secondLetter ((int) juce::CharacterFunctions::toLowerCase (button2[0]), 0, 0);

    if (secondLetter == firstLetter)
        secondLetter = juce::KeyPress();

    box->addButton (button1, 1, firstLetter);
    box->addButton (button2, 0, juce::KeyPress (juce::KeyPress::returnKey), secondLetter);
    box->setEscapeKeyCancels (true);

    // The box hands the keyboard to its first button in focus order, where Return presses the
    // button that has it: that is the second answer too. Tab still reaches the first.
    for (auto* child : box->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            button->setExplicitFocusOrder (button->getButtonText() == button2 ? 1 : 2);

    return box;
}

void RemoteLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                      const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    g.fillAll (juce::Colour (0xffeeeeee));

    const auto icon = getAlertIcon();
    g.drawImageAt (icon, textArea.getX(), textArea.getY());

    // Boxes with an icon type lay their text out from the top-left corner, where the icon is;
    // that text starts beside the icon instead of under it.
    auto area = textArea;

    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
        area.removeFromLeft (icon.getWidth() + 8);

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    textLayout.draw (g, area.toFloat());
}

juce::Font RemoteLookAndFeel::getAlertWindowMessageFont()
{
    return plainFont (18.0f);
}

juce::Font RemoteLookAndFeel::getAlertWindowFont()
{
    return plainFont (17.0f);
}

//==============================================================================
void RemoteLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId));

    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRect (0, 0, width, height, 1);

    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (text, plainFont (13.0f), findColour (juce::TooltipWindow::textColourId));

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, 400.0f);
    layout.draw (g, juce::Rectangle<float> ((float) width, (float) height));
}

//==============================================================================
void RemoteLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool)
{
    if (! isMouseOver)
        return;

    juce::Path triangle;
    triangle.addTriangle (3.0f, (float) h - 3.0f, (float) w - 3.0f, 3.0f, (float) w - 3.0f, (float) h - 3.0f);

    g.setColour (RemoteColours::navyDarker);
    g.fillPath (triangle);
}

//==============================================================================
void RemoteLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g,
                                                    int w, int h, int titleSpaceX, int titleSpaceW,
                                                    const juce::Image* icon, bool drawTitleTextOnLeft)
{
    if (w * h == 0)
        return;

    g.fillAll (juce::Colours::white);

    const auto font = plainFont ((float) h * 0.6f);
    g.setFont (font);

    auto textW = (int) std::ceil (font.getStringWidthFloat (window.getName()));
    auto iconW = 0;
    const auto iconH = (int) font.getHeight();

    if (icon != nullptr && icon->getHeight() > 0)
    {
        iconW = icon->getWidth() * iconH / icon->getHeight() + 4;
        textW += iconW;
    }

    textW = juce::jmin (titleSpaceW, textW);
    auto textX = drawTitleTextOnLeft ? titleSpaceX : juce::jmax (titleSpaceX, (w - textW) / 2);

    if (textX + textW > titleSpaceX + titleSpaceW)
        textX = titleSpaceX + titleSpaceW - textW;

    if (iconW > 0)
    {
        g.setOpacity (window.isActiveWindow() ? 1.0f : 0.6f);
        g.drawImageWithin (*icon, textX, (h - iconH) / 2, iconW, iconH, juce::RectanglePlacement::centred, false);
        textX += iconW;
        textW -= iconW;
    }

    g.setColour (juce::Colours::black);
    g.drawText (window.getName(), textX, 0, textW, h, juce::Justification::left, true);
}

juce::Button* RemoteLookAndFeel::createDocumentWindowButton (int buttonType)
{
    const juce::Colour colour (0xff222222);
    juce::Path shape;

    if (buttonType == juce::DocumentWindow::closeButton)
    {
        shape.addLineSegment ({ 0.0f, 0.0f, 1.0f, 1.0f }, 0.18f);
        shape.addLineSegment ({ 1.0f, 0.0f, 0.0f, 1.0f }, 0.18f);
        return new RemoteLookAndFeel_DocumentWindowButton ("close", colour, shape, shape);
    }

    if (buttonType == juce::DocumentWindow::minimiseButton)
    {
        shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, 0.135f);
        return new RemoteLookAndFeel_DocumentWindowButton ("minimise", colour, shape, shape);
    }

    if (buttonType == juce::DocumentWindow::maximiseButton)
    {
        shape.addLineSegment ({ 0.5f, 0.0f, 0.5f, 1.0f }, 0.135f);
        shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, 0.135f);

        juce::Path restoreShape;
        restoreShape.startNewSubPath (45.0f, 100.0f);
        restoreShape.lineTo (0.0f, 100.0f);
        restoreShape.lineTo (0.0f, 0.0f);
        restoreShape.lineTo (100.0f, 0.0f);
        restoreShape.lineTo (100.0f, 45.0f);
        restoreShape.addRectangle (45.0f, 45.0f, 100.0f, 100.0f);
        juce::PathStrokeType (30.0f).createStrokedPath (restoreShape, restoreShape);

        return new RemoteLookAndFeel_DocumentWindowButton ("maximise", colour, shape, restoreShape);
    }

    return nullptr;
}

//==============================================================================
void RemoteLookAndFeel::drawStretchableLayoutResizerBar (juce::Graphics& g, int, int, bool,
                                                         bool isMouseOver, bool isMouseDragging)
{
    g.fillAll (isMouseOver || isMouseDragging ? RemoteColours::blue : RemoteColours::selection);
}

//==============================================================================
int RemoteLookAndFeel::getTabButtonOverlap (int) { return 20; }
int RemoteLookAndFeel::getTabButtonSpaceAroundImage() { return 0; }
int RemoteLookAndFeel::getTabButtonBestWidth (juce::TabBarButton&, int) { return 116; }

int RemoteLookAndFeel::getCallOutBoxBorderSize (const juce::CallOutBox&)
{
    return 10;
}

//==============================================================================
void RemoteLookAndFeel::drawPropertyComponentBackground (juce::Graphics& g, int width, int height,
                                                         juce::PropertyComponent& component)
{
    g.fillAll (component.findColour (juce::PropertyComponent::backgroundColourId));

    g.setColour (juce::Colour (0xffd3d3d3));
    g.fillRect (0, height - 1, width, 1);
}

void RemoteLookAndFeel::drawPropertyComponentLabel (juce::Graphics& g, int, int height,
                                                    juce::PropertyComponent& component)
{
    auto colour = component.findColour (juce::PropertyComponent::labelTextColourId);

    if (! component.isEnabled())
        colour = ColourMaths::withAlpha (colour, 0.75);

    g.setColour (colour);
    g.setFont (plainFont ((float) juce::jmin (height, 24) * 0.65f));

    const auto content = getPropertyComponentContentPosition (component);

    g.drawFittedText (component.getName(), 5, content.getY(), content.getX() - 5, content.getHeight(),
                      juce::Justification::centredLeft, 2);
    g.drawText (":", 0, content.getY(), content.getX(), content.getHeight(),
                juce::Justification::centredRight, false);
}

juce::Rectangle<int> RemoteLookAndFeel::getPropertyComponentContentPosition (juce::PropertyComponent& component)
{
    const auto width = component.getWidth();
    const auto x = juce::jmin (width / 2, 150);
    return { x, 1, width - x - 1, component.getHeight() - 3 };
}

//==============================================================================
juce::Rectangle<float> RemoteLookAndFeel::getButtonBackgroundArea (const juce::Button& button)
{
    auto area = button.getLocalBounds();

    const auto connected = juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom;

    if ((button.getConnectedEdgeFlags() & connected) != 0)
    {
        area = area.reduced (2);

        if (button.isConnectedOnRight())
            area.setWidth (area.getWidth() + 2);
    }

    return area.toFloat();
}

void RemoteLookAndFeel::drawToggleBox (juce::Graphics& g, juce::Rectangle<float> box, bool isOn)
{
    g.setColour (juce::Colour (isOn ? RemoteColours::argb::toggleOnGreen : RemoteColours::argb::toggleOffGreen));
    g.fillRect (box);

    g.setColour (juce::Colours::black);
    g.drawRect (box, 1.0f);

    g.setColour (isOn ? juce::Colours::white : juce::Colour (RemoteColours::argb::toggleOffRim));
    g.drawRect (box.reduced (1.0f), 1.0f);
}

void RemoteLookAndFeel::drawToggleCross (juce::Graphics& g, juce::Rectangle<float> area)
{
    juce::Path cross;
    cross.startNewSubPath (area.getTopLeft());
    cross.lineTo (area.getBottomRight());
    cross.startNewSubPath (area.getTopRight());
    cross.lineTo (area.getBottomLeft());

    g.setColour (RemoteColours::faultRed);
    g.strokePath (cross, juce::PathStrokeType (2.0f));
}

juce::Path RemoteLookAndFeel::createComboBoxArrow (int width, int height)
{
    const auto arrowW = (float) height / 2.0f;
    const auto arrowH = (float) height / 3.0f;
    const auto right = (float) width - (width <= 34 ? 2.0f : 3.0f);
    const auto top = ((float) height - arrowH) / 2.0f;

    juce::Path arrow;
    arrow.addTriangle (right - arrowW, top, right, top, right - arrowW / 2.0f, top + arrowH);
    return arrow;
}

void RemoteLookAndFeel::drawIndeterminateStripes (juce::Graphics& g, int width, int height, juce::Colour colour)
{
    const auto stripeWidth = height * 2;

    if (stripeWidth <= 0)
        return;

    const auto position = (int) (juce::Time::getMillisecondCounter() / 15) % stripeWidth;

    juce::Path stripes;

    for (auto x = (float) -position; x < (float) (width + stripeWidth); x += (float) stripeWidth)
        stripes.addQuadrilateral (x, 0.0f,
                                  x + (float) stripeWidth * 0.5f, 0.0f,
                                  x, (float) height,
                                  x - (float) stripeWidth * 0.5f, (float) height);

    g.setColour (colour);
    g.setOpacity (0.85f);
    g.fillPath (stripes);
}

void RemoteLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                         double progress, const juce::String& textToShow)
{
    g.fillAll (RemoteColours::navy);

    if (progress >= 0.0 && progress < 1.0)
    {
        g.setColour (juce::Colours::red);
        g.fillRect (juce::Rectangle<float> (1.0f, 1.0f, (float) (progress * (width - 2)), (float) (height - 2)));
    }
    else
    {
        juce::Graphics::ScopedSaveState state (g);
        drawIndeterminateStripes (g, width, height, bar.findColour (juce::ProgressBar::foregroundColourId));
    }

    if (textToShow.isNotEmpty())
    {
        g.setColour (juce::Colours::white);
        g.setFont (plainFont ((float) height * 0.6f));
        g.drawText (textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
}

//==============================================================================
void RemoteLookAndFeel::drawLasso (juce::Graphics& g, juce::Component& lassoComp)
{
    g.fillAll (lassoComp.findColour (0x1000440));

    g.setColour (lassoComp.findColour (0x1000441));
    g.drawRect (lassoComp.getLocalBounds(), 1);
}

//==============================================================================
std::unique_ptr<juce::FocusOutline> RemoteLookAndFeel::createFocusOutlineForComponent (juce::Component&)
{
    struct Ring : public juce::FocusOutline::OutlineWindowProperties
    {
        juce::Rectangle<int> getOutlineBounds (juce::Component& c) override
        {
            return c.getScreenBounds().expanded (2);
        }

        void drawOutline (juce::Graphics& g, int width, int height) override
        {
            // A white edge outside an orange ring: one of the two stands out on any background.
            const auto area = juce::Rectangle<int> (width, height).toFloat();
            g.setColour (juce::Colours::white);
            g.drawRoundedRectangle (area.reduced (0.5f), 3.0f, 1.0f);
            g.setColour (juce::Colour (0xffff8c00));
            g.drawRoundedRectangle (area.reduced (2.0f), 2.0f, 2.0f);
        }
    };

    return std::make_unique<juce::FocusOutline> (std::make_unique<Ring>());
}

void RemoteLookAndFeel::layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                                    juce::DirectoryContentsDisplayComponent* fileList,
                                                    juce::FilePreviewComponent* preview,
                                                    juce::ComboBox* currentPathBox,
                                                    juce::TextEditor* filenameBox,
                                                    juce::Button* goUpButton)
{
    LookAndFeel_V3::layoutFileBrowserComponent (browser, fileList, preview, currentPathBox, filenameBox, goUpButton);

    // The chooser sits on a light background; this look's labels are white for the dark
    // toolbar, which would leave the "file:" caption unreadable.
    for (auto* child : browser.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            label->setColour (juce::Label::textColourId, juce::Colours::black);
}
