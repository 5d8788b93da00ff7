#pragma once

#include "look/JuceGui.h"

/** The look of every window of the program except the W9 editor: the program's colour table,
    "Segoe UI" throughout, and flat drawings of the widgets the main window and its dialogs use.

    The application installs one instance as the default look and feel; fonts are only mapped
    to "Segoe UI" through the default instance (JUCE asks the default look and feel for
    typefaces).
*/
class RemoteLookAndFeel : public juce::LookAndFeel_V3
{
public:
    RemoteLookAndFeel();
    ~RemoteLookAndFeel() override;

    /** The typeface the program asks for: "Segoe UI". */
    const juce::String& getTypefaceName() const noexcept { return typefaceName; }

    //==============================================================================
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    //==============================================================================
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;

    //==============================================================================
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawDrawableButton (juce::Graphics&, juce::DrawableButton&,
                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** A ring around the control that has the keyboard focus, seen on white and on blue. */
    std::unique_ptr<juce::FocusOutline> createFocusOutlineForComponent (juce::Component&) override;

    //==============================================================================
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    //==============================================================================
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label& labelToPosition) override;

    //==============================================================================
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    //==============================================================================
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                            bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent&) override;
    int getDefaultMenuBarHeight() override;
    juce::Font getMenuBarFont (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;

    //==============================================================================
    /** A box with two answers takes its second one (every question of the program puts the
        answer that changes nothing second: "Cancel", "No thanks") for Return as for Escape, so
        that a key pressed without reading the box never acts; the first answer needs a click
        or its letter key. Other boxes are the framework's.
    */
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    //==============================================================================
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    //==============================================================================
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    //==============================================================================
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h,
                                     int titleSpaceX, int titleSpaceW,
                                     const juce::Image* icon, bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;

    //==============================================================================
    void drawStretchableLayoutResizerBar (juce::Graphics&, int w, int h, bool isVerticalBar,
                                          bool isMouseOver, bool isMouseDragging) override;

    //==============================================================================
    int getTabButtonOverlap (int tabDepth) override;
    int getTabButtonSpaceAroundImage() override;
    int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;

    //==============================================================================
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override;

    //==============================================================================
    void drawPropertyComponentBackground (juce::Graphics&, int width, int height, juce::PropertyComponent&) override;
    void drawPropertyComponentLabel (juce::Graphics&, int width, int height, juce::PropertyComponent&) override;
    juce::Rectangle<int> getPropertyComponentContentPosition (juce::PropertyComponent&) override;

    //==============================================================================
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height,
                          double progress, const juce::String& textToShow) override;

    //==============================================================================
    void drawLasso (juce::Graphics&, juce::Component& lassoComp) override;

    void layoutFileBrowserComponent (juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*,
                                     juce::FilePreviewComponent*, juce::ComboBox* currentPathBox,
                                     juce::TextEditor* filenameBox, juce::Button* goUpButton) override;

    //==============================================================================
    // Drawing pieces that the W9 look shares.

    /** The area a button's background fills: a button joined to others on any edge keeps two
        pixels clear on every side, except towards a neighbour on its right.
    */
    static juce::Rectangle<float> getButtonBackgroundArea (const juce::Button&);

    /** The box of a toggle button with text: green when on, a dark green otherwise, with a black
        rim and an inner rim (white when on).
    */
    static void drawToggleBox (juce::Graphics&, juce::Rectangle<float> box, bool isOn);

    /** The red cross of a toggle that is off, over the diagonals of area. */
    static void drawToggleCross (juce::Graphics&, juce::Rectangle<float> area);

    /** A combo box's down arrow: height/2 wide, height/3 high, 3 pixels from the right edge
        (2 on a box at most 34 wide), vertically centred.
    */
    static juce::Path createComboBoxArrow (int width, int height);

    /** The moving stripes of a progress bar whose progress is not known. */
    static void drawIndeterminateStripes (juce::Graphics&, int width, int height, juce::Colour colour);

    /** The alert icon: a 25 x 25 network diagram, compiled into the program. */
    static juce::Image getAlertIcon();

    /** True if this system has a typeface family of this name. */
    static bool isTypefaceInstalled (const juce::String& name);

private:
    juce::String typefaceName { "Segoe UI" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RemoteLookAndFeel)
};
