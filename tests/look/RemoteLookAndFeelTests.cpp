#include "look/LookTestHelpers.h"
#include "look/RemoteColours.h"
#include "look/RemoteLookAndFeel.h"
#include "look/RemoteLookAndFeel_DocumentWindowButton.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using namespace looktest;

namespace
{
struct RemoteLookAndFeelTest : public ::testing::Test
{
    RemoteLookAndFeel lf;
};

//==============================================================================
TEST_F (RemoteLookAndFeelTest, AppliesItsColourTable)
{
    // clang-format off
    const std::pair<int, juce::uint32> cases[] = {
        { juce::TextButton::buttonColourId, 0x00000000 },
        { juce::ToggleButton::textColourId, 0xffffffff },
        { juce::TextEditor::backgroundColourId, 0xff222222 },
        { juce::Label::textColourId, 0xffffffff },
        { juce::ScrollBar::thumbColourId, 0x66ffffff },
        { juce::TreeView::selectedItemBackgroundColourId, 0x19ffffff },
        { juce::ComboBox::backgroundColourId, 0x00000000 },
        { juce::ResizableWindow::backgroundColourId, 0xffe5e8f2 },
        { juce::ProgressBar::foregroundColourId, 0xffaaaaee },
        { juce::Toolbar::buttonMouseOverBackgroundColourId, 0xff082535 },
        { juce::PropertyComponent::backgroundColourId, 0x00000000 },
        { juce::BooleanPropertyComponent::backgroundColourId, 0xffeeeeee },
        { juce::KeyMappingEditorComponent::backgroundColourId, 0xff7d7d7d },
        { juce::DrawableButton::textColourId, 0xff000000 },
    };
    // clang-format on

    for (auto& [id, expected] : cases)
        EXPECT_EQ (lf.findColour (id).getARGB(), expected) << "colour id 0x" << juce::String::toHexString (id);
}

TEST_F (RemoteLookAndFeelTest, FontSizes)
{
    juce::TextButton button;
    juce::ComboBox box;
    box.setSize (100, 21);
    juce::Label label;
    label.setSize (100, 20);
    juce::MenuBarComponent menuBar;

    EXPECT_FLOAT_EQ (lf.getTextButtonFont (button, 24).getHeight(), 18.0f);
    EXPECT_FLOAT_EQ (lf.getComboBoxFont (box).getHeight(), 17.0f);   // 0.8 x 21, rounded
    EXPECT_FLOAT_EQ (lf.getLabelFont (label).getHeight(), 18.0f);
    EXPECT_FLOAT_EQ (lf.getPopupMenuFont().getHeight(), 20.0f);
    EXPECT_FLOAT_EQ (lf.getMenuBarFont (menuBar, 0, "File").getHeight(), 16.0f);
    EXPECT_FLOAT_EQ (lf.getAlertWindowMessageFont().getHeight(), 18.0f);
    EXPECT_FLOAT_EQ (lf.getAlertWindowFont().getHeight(), 17.0f);
}

TEST_F (RemoteLookAndFeelTest, Sizes)
{
    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    juce::TabBarButton tab ("tab", bar);
    juce::Component parent, content;
    juce::CallOutBox box (content, {}, &parent);

    EXPECT_EQ (lf.getTabButtonBestWidth (tab, 30), 116);
    EXPECT_EQ (lf.getTabButtonSpaceAroundImage(), 0);
    EXPECT_EQ (lf.getTabButtonOverlap (30), 20);
    EXPECT_EQ (lf.getCallOutBoxBorderSize (box), 10);
    EXPECT_EQ (lf.getDefaultMenuBarHeight(), 15);
}

TEST_F (RemoteLookAndFeelTest, PopupMenuItemSize)
{
    int w = 80, h = 16;
    lf.getIdealPopupMenuItemSize ("Update Firmware", false, 30, w, h);
    EXPECT_EQ (h, 21);
    EXPECT_EQ (w, (int) std::ceil (lf.getPopupMenuFont().getStringWidthFloat ("Update Firmware")) + 24);

    int sw = 80, sh = 16;
    lf.getIdealPopupMenuItemSize ({}, true, 30, sw, sh);
    EXPECT_EQ (sw, 80);
    EXPECT_EQ (sh, 16);
}

TEST_F (RemoteLookAndFeelTest, PropertyContentPosition)
{
    juce::BooleanPropertyComponent wide (juce::Value(), "Do UDP Broadcast", {});
    wide.setSize (400, 24);
    EXPECT_EQ (lf.getPropertyComponentContentPosition (wide), juce::Rectangle<int> (150, 1, 249, 21));

    juce::BooleanPropertyComponent narrow (juce::Value(), "Do UDP Broadcast", {});
    narrow.setSize (200, 30);
    EXPECT_EQ (lf.getPropertyComponentContentPosition (narrow), juce::Rectangle<int> (100, 1, 99, 27));
}

TEST_F (RemoteLookAndFeelTest, FontsAskedForByNameStillDrawText)
{
    // "Segoe UI" and "Gill Sans Nova" are not on every system; text in them must still show.
    ScopedDefaultLookAndFeel installed (lf);

    for (auto font : { juce::Font (20.0f), juce::Font (20.0f, juce::Font::bold),
                       juce::Font ("Gill Sans Nova", 20.0f, juce::Font::plain), juce::Font ("Segoe UI", 20.0f, juce::Font::plain) })
    {
        const auto image = draw (120, 30, [font] (juce::Graphics& g) {
            g.setColour (juce::Colours::black);
            g.setFont (font);
            g.drawText ("Hello", 0, 0, 120, 30, juce::Justification::centred, false);
        });

        EXPECT_GT (count (image, isOpaque), 20) << font.getTypefaceName();
    }
}

//==============================================================================
struct ButtonCase
{
    const char* what;
    juce::uint32 background;
    bool over, down;
    juce::uint32 expected;
};

TEST_F (RemoteLookAndFeelTest, ButtonBackgroundByState)
{
    // clang-format off
    const ButtonCase cases[] = {
        { "normal", 0xff808080, false, false, 0xff808080 },
        { "over: brightened by 0.1", 0xff808080, true, false, 0xff8b8b8b },
        { "pressed: darkened by 0.4", 0xff808080, false, true, 0xff5b5b5b },
        { "pressed wins over hover", 0xff808080, true, true, 0xff5b5b5b },
        { "transparent, over: white at 0.1", 0x00000000, true, false, 0x19ffffff },
        { "transparent, normal", 0x00000000, false, false, 0x00000000 },
    };
    // clang-format on

    juce::TextButton button ("OK");
    button.setSize (40, 20);

    for (auto& c : cases)
    {
        const auto image = draw (40, 20, [&] (juce::Graphics& g) { lf.drawButtonBackground (g, button, juce::Colour (c.background), c.over, c.down); });

        EXPECT_TRUE (near (image.getPixelAt (20, 10), c.expected, 3))
            << c.what << ": got 0x" << juce::String::toHexString (argb (image, 20, 10));
        EXPECT_TRUE (near (image.getPixelAt (0, 0), c.expected, 3)) << c.what << ": fills to the corner";
    }
}

TEST_F (RemoteLookAndFeelTest, ConnectedButtonsKeepAMargin)
{
    juce::TextButton button ("OK");
    button.setSize (40, 20);

    button.setConnectedEdges (juce::Button::ConnectedOnLeft);
    auto image = draw (40, 20, [&] (juce::Graphics& g) { lf.drawButtonBackground (g, button, juce::Colours::white, false, false); });
    EXPECT_TRUE (isTransparent (image.getPixelAt (1, 10)));
    EXPECT_TRUE (isOpaque (image.getPixelAt (2, 10)));
    EXPECT_TRUE (isTransparent (image.getPixelAt (38, 10)));
    EXPECT_TRUE (isTransparent (image.getPixelAt (20, 1)));

    button.setConnectedEdges (juce::Button::ConnectedOnRight);
    image = draw (40, 20, [&] (juce::Graphics& g) { lf.drawButtonBackground (g, button, juce::Colours::white, false, false); });
    EXPECT_TRUE (isOpaque (image.getPixelAt (39, 10)));
    EXPECT_TRUE (isTransparent (image.getPixelAt (1, 10)));
}

TEST_F (RemoteLookAndFeelTest, ToggleWithTextShowsItsBox)
{
    juce::ToggleButton toggle ("Do UDP Broadcast");
    toggle.setSize (160, 20);
    toggle.setLookAndFeel (&lf);

    // The box: side 12 at (4, 4); its centre lies at (10, 10).
    toggle.setToggleState (true, juce::dontSendNotification);
    auto image = render (toggle);
    EXPECT_EQ (argb (image, 10, 10), 0xff42ff00u);
    EXPECT_TRUE (near (image.getPixelAt (4, 10), 0xff000000));

    toggle.setToggleState (false, juce::dontSendNotification);
    image = render (toggle);
    EXPECT_EQ (argb (image, 10, 10), 0xff002800u);

    toggle.setLookAndFeel (nullptr);
}

TEST_F (RemoteLookAndFeelTest, ToggleWithoutTextIsALampOrACross)
{
    juce::ToggleButton toggle;
    toggle.setSize (30, 24);
    toggle.setLookAndFeel (&lf);

    // d = 22 at (4, 1), less 2 on every side: the square (6, 3, 18, 18), centre (15, 12).
    toggle.setToggleState (true, juce::dontSendNotification);
    auto image = render (toggle);
    EXPECT_EQ (argb (image, 15, 12), RemoteColours::lampGreen.getARGB());
    EXPECT_TRUE (near (image.getPixelAt (8, 12), 0xff000000, 40)) << "black rim";

    toggle.setToggleState (false, juce::dontSendNotification);
    image = render (toggle);
    EXPECT_TRUE (isReddish (image.getPixelAt (15, 12))) << "the diagonals cross at the centre";
    EXPECT_TRUE (isTransparent (image.getPixelAt (15, 6))) << "nothing off the diagonals";
    EXPECT_EQ (count (image, [] (juce::Colour c) { return near (c, RemoteColours::lampGreen.getARGB()); }), 0);

    toggle.setLookAndFeel (nullptr);
}

//==============================================================================
TEST_F (RemoteLookAndFeelTest, ProgressBarFillsKnownProgressInRedOnNavy)
{
    double progress = 0.5;
    juce::ProgressBar bar (progress);

    const auto image = draw (102, 20, [&] (juce::Graphics& g) { lf.drawProgressBar (g, bar, 102, 20, 0.5, {}); });

    EXPECT_EQ (argb (image, 20, 10), 0xffff0000u);
    EXPECT_EQ (argb (image, 49, 10), 0xffff0000u);
    EXPECT_EQ (argb (image, 52, 10), RemoteColours::navy.getARGB());
    EXPECT_EQ (argb (image, 0, 10), RemoteColours::navy.getARGB()) << "one pixel of frame";
    EXPECT_EQ (argb (image, 20, 0), RemoteColours::navy.getARGB());
}

TEST_F (RemoteLookAndFeelTest, ProgressBarWithoutKnownProgressShowsStripesAndText)
{
    double progress = -1.0;
    juce::ProgressBar bar (progress);
    bar.setLookAndFeel (&lf);

    const auto image = draw (200, 20, [&] (juce::Graphics& g) { lf.drawProgressBar (g, bar, 200, 20, -1.0, "Erasing"); });
    bar.setLookAndFeel (nullptr);

    EXPECT_EQ (count (image, [] (juce::Colour c) { return near (c, 0xffff0000); }), 0);
    EXPECT_GT (count (image, [] (juce::Colour c) { return c.getBlue() > 150 && c.getRed() > 120 && c.getRed() < 200; }), 200)
        << "stripes in the foreground colour";
    EXPECT_GT (count (image, [] (juce::Colour c) { return near (c, 0xffffffff, 10); }), 5) << "white text";
}

//==============================================================================
TEST_F (RemoteLookAndFeelTest, TitleBarIsWhiteWithTheTitleCentred)
{
    ScopedDefaultLookAndFeel installed (lf);
    juce::DocumentWindow window ("Rack 3 W9", juce::Colours::grey, 0, false);

    const auto isInk = [] (juce::Colour c) { return c.getAlpha() == 255 && c.getBrightness() < 0.5f; };

    auto image = draw (400, 26, [&] (juce::Graphics& g) { lf.drawDocumentWindowTitleBar (window, g, 400, 26, 0, 400, nullptr, false); });
    EXPECT_EQ (argb (image, 1, 1), 0xffffffffu);
    EXPECT_EQ (argb (image, 398, 24), 0xffffffffu);

    const auto text = boundsOf (image, isInk);
    ASSERT_FALSE (text.isEmpty());
    EXPECT_NEAR (text.getCentreX(), 200, 4);
    EXPECT_LT (text.getHeight(), 17) << "font of 0.6 x bar height";

    image = draw (400, 26, [&] (juce::Graphics& g) { lf.drawDocumentWindowTitleBar (window, g, 400, 26, 30, 300, nullptr, true); });
    EXPECT_NEAR (boundsOf (image, isInk).getX(), 31, 2) << "text on the left starts at the title space";
}

TEST_F (RemoteLookAndFeelTest, TitleBarIconComesBeforeTheText)
{
    ScopedDefaultLookAndFeel installed (lf);
    juce::DocumentWindow window ("Rack 3", juce::Colours::grey, 0, false);

    juce::Image icon (juce::Image::ARGB, 16, 16, true);
    icon.clear (icon.getBounds(), juce::Colours::red);

    const auto image = draw (400, 26, [&] (juce::Graphics& g) { lf.drawDocumentWindowTitleBar (window, g, 400, 26, 0, 400, &icon, true); });

    const auto isIconRed = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 160 && c.getBlue() < 160; };
    const auto iconArea = boundsOf (image, isIconRed);
    const auto text = boundsOf (image, [] (juce::Colour c) { return c.getAlpha() == 255 && c.getBrightness() < 0.3f; });
    ASSERT_FALSE (iconArea.isEmpty());
    EXPECT_LT (iconArea.getRight(), text.getX());
    // The window is not active: the icon is drawn at opacity 0.6 over white.
    EXPECT_TRUE (near (image.getPixelAt (iconArea.getCentreX(), iconArea.getCentreY()), 0xffff6666, 3));
}

TEST_F (RemoteLookAndFeelTest, TitleBarButtons)
{
    const std::pair<int, const char*> kinds[] = { { juce::DocumentWindow::closeButton, "close" },
                                                  { juce::DocumentWindow::minimiseButton, "minimise" },
                                                  { juce::DocumentWindow::maximiseButton, "maximise" } };

    for (auto& [kind, name] : kinds)
    {
        std::unique_ptr<juce::Button> button (lf.createDocumentWindowButton (kind));
        ASSERT_NE (button, nullptr) << name;
        EXPECT_EQ (button->getName(), juce::String (name));

        auto* windowButton = dynamic_cast<RemoteLookAndFeel_DocumentWindowButton*> (button.get());
        ASSERT_NE (windowButton, nullptr);
        EXPECT_EQ (windowButton->getColour().getARGB(), 0xff222222u);
    }

    EXPECT_EQ (std::unique_ptr<juce::Button> (lf.createDocumentWindowButton (3)), nullptr) << "no button for other kinds";
}

TEST_F (RemoteLookAndFeelTest, TitleBarButtonStates)
{
    std::unique_ptr<juce::Button> button (lf.createDocumentWindowButton (juce::DocumentWindow::maximiseButton));
    button->setSize (40, 40);
    auto& windowButton = dynamic_cast<RemoteLookAndFeel_DocumentWindowButton&> (*button);

    const auto paint = [&] (bool over, bool down) {
        return draw (40, 40, [&] (juce::Graphics& g) { windowButton.paintButton (g, over, down); });
    };

    // The plus of the normal shape crosses the centre, in the button colour.
    EXPECT_TRUE (near (paint (false, false).getPixelAt (20, 20), 0xff222222, 3));
    // Hovering brightens it by 0.4: 255 - 221 / 1.4 = 97.
    EXPECT_TRUE (near (paint (true, false).getPixelAt (20, 20), 0xff616161, 3));

    button->setEnabled (false);
    EXPECT_TRUE (near (paint (false, false).getPixelAt (20, 20), 0x99222222, 3)) << "alpha 0.6 when disabled";
    button->setEnabled (true);

    // Toggled (a maximised window): the restore outline, whose centre is open.
    button->setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (isTransparent (paint (false, false).getPixelAt (22, 22)));
}

TEST_F (RemoteLookAndFeelTest, ScrollbarIsDarkGreyWithAnInsetThumb)
{
    juce::ScrollBar bar (true);

    const auto image = draw (10, 100, [&] (juce::Graphics& g) { lf.drawScrollbar (g, bar, 0, 0, 10, 100, true, 20, 20, false, false); });

    EXPECT_EQ (argb (image, 5, 80), RemoteColours::darkGrey.getARGB());
    EXPECT_EQ (argb (image, 0, 30), RemoteColours::darkGrey.getARGB()) << "inset by one pixel";
    EXPECT_TRUE (near (image.getPixelAt (5, 30), 0xffadadad, 3)) << "0x66ffffff over dark grey";
}

TEST_F (RemoteLookAndFeelTest, ResizerBarAndCornerResizer)
{
    auto image = draw (20, 5, [&] (juce::Graphics& g) { lf.drawStretchableLayoutResizerBar (g, 20, 5, false, true, false); });
    EXPECT_EQ (argb (image, 10, 2), RemoteColours::blue.getARGB());

    image = draw (20, 5, [&] (juce::Graphics& g) { lf.drawStretchableLayoutResizerBar (g, 20, 5, false, false, false); });
    EXPECT_NEAR (image.getPixelAt (10, 2).getAlpha(), RemoteColours::selection.getAlpha(), 1) << "blue at alpha 0.1";

    image = draw (16, 16, [&] (juce::Graphics& g) { lf.drawCornerResizer (g, 16, 16, false, false); });
    EXPECT_EQ (count (image, isOpaque), 0) << "nothing unless the mouse is over it";

    image = draw (16, 16, [&] (juce::Graphics& g) { lf.drawCornerResizer (g, 16, 16, true, false); });
    EXPECT_EQ (argb (image, 11, 11), RemoteColours::navyDarker.getARGB());
    EXPECT_TRUE (isTransparent (image.getPixelAt (4, 4)));
}
}

//==============================================================================
TEST_F (RemoteLookAndFeelTest, TheFileChooserShowsItsFileNamesAndCaptionInBlack)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("zvk-chooser-" + juce::String (juce::Time::currentTimeMillis()));
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("firmware-image.bin").replaceWithText ("image"));

    {
        juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                            folder, nullptr, nullptr);
        browser.setLookAndFeel (&lf);
        browser.setSize (500, 300);

        // The names are drawn in the list's text colour on the list's white.
        EXPECT_EQ (lf.findColour (juce::DirectoryContentsDisplayComponent::textColourId).getARGB(), 0xff000000u);
        EXPECT_EQ (lf.findColour (juce::ListBox::backgroundColourId).getARGB(), 0xffffffffu);

        // The folder is read on a thread of its own: wait until the row of the file is drawn,
        // then look for dark text in the list.
        auto* list = dynamic_cast<juce::Component*> (browser.getDisplayComponent());
        ASSERT_NE (list, nullptr);

        const auto darkPixelsInList = [&] {
            auto image = render (*list);
            int dark = 0;

            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (image.getPixelAt (x, y).getPerceivedBrightness() < 0.3f)
                        ++dark;

            return dark;
        };

        EXPECT_TRUE (zvktest::pumpUntil ([&] { return darkPixelsInList() > 20; }, 3000));

        // The "file:" caption beside the name field.
        int captions = 0;

        for (auto* child : browser.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == "file:")
            {
                ++captions;
                EXPECT_EQ (label->findColour (juce::Label::textColourId).getARGB(), 0xff000000u);
            }

        EXPECT_EQ (captions, 1);
        browser.setLookAndFeel (nullptr);
    }

    folder.deleteRecursively();
}
