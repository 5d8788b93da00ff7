#include "look/LookTestHelpers.h"
#include "look/RemoteColours.h"
#include "editors/W9LookAndFeel.h"
#include "editors/w9/W9Knob.h"

#include <gtest/gtest.h>

using namespace looktest;

namespace
{
struct W9LookAndFeelTest : public ::testing::Test
{
    W9LookAndFeel lf;
};

TEST_F (W9LookAndFeelTest, AppliesItsColourTable)
{
    // clang-format off
    const std::pair<int, juce::uint32> cases[] = {
        { juce::TextButton::buttonColourId, 0xffdddddd },
        { juce::TextButton::buttonOnColourId, 0xff4444ff },
        { juce::Label::backgroundColourId, 0x22000000 },
        { 0x1000284, 0xffffffff },  // given by number: JUCE names it the label's text-when-editing colour
        { juce::Slider::rotarySliderFillColourId, 0xffffa500 },
        { juce::Slider::textBoxBackgroundColourId, 0xffff0000 },
        { juce::TabbedComponent::backgroundColourId, 0xffd3d3d3 },
        { juce::TabbedButtonBar::frontOutlineColourId, 0x90000000 },
        { juce::TooltipWindow::backgroundColourId, 0xffeeeebb },
        { juce::KeyMappingEditorComponent::backgroundColourId, 0x00000000 },
    };
    // clang-format on

    for (auto& [id, expected] : cases)
        EXPECT_EQ (lf.findColour (id).getARGB(), expected) << "colour id 0x" << juce::String::toHexString (id);
}

TEST_F (W9LookAndFeelTest, Sizes)
{
    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    juce::TabBarButton tab ("Status", bar);
    juce::Label label;
    label.setSize (60, 20);

    EXPECT_EQ (lf.getTabButtonBestWidth (tab, 29), 124);
    EXPECT_FLOAT_EQ (lf.getLabelFont (label).getHeight(), 16.0f);
    EXPECT_EQ (lf.getTabButtonOverlap (29), 1 + 29 / 3) << "the framework's overlap";
}

//==============================================================================
struct ShapeCase
{
    juce::TabbedButtonBar::Orientation orientation;
    const char* name;
    float w, h;
    juce::Point<float> inside, outside;
};

TEST (W9TabShape, FollowsTheOrientation)
{
    // Depth 29: indent 0.8 x (1 + 29 / 3) = 8. Halfway across the depth the slanted edge lies
    // 4 pixels in from the tab's end; the framework's own indent (10) would put it at 5.
    // clang-format off
    const ShapeCase cases[] = {
        { juce::TabbedButtonBar::TabsAtTop,    "top",    100, 29, { 4.5f, 14.5f }, { 3.5f, 14.5f } },
        { juce::TabbedButtonBar::TabsAtBottom, "bottom", 100, 29, { 95.5f, 14.5f }, { 96.5f, 14.5f } },
        { juce::TabbedButtonBar::TabsAtLeft,   "left",   29, 100, { 14.5f, 4.5f }, { 14.5f, 3.5f } },
        { juce::TabbedButtonBar::TabsAtRight,  "right",  29, 100, { 14.5f, 95.5f }, { 14.5f, 96.5f } },
    };
    // clang-format on

    for (auto& c : cases)
    {
        const auto shape = W9LookAndFeel::createTabShape (c.orientation, c.w, c.h);
        EXPECT_TRUE (shape.contains (c.inside)) << c.name;
        EXPECT_FALSE (shape.contains (c.outside)) << c.name;
        EXPECT_TRUE (shape.contains ({ c.w / 2.0f, c.h / 2.0f })) << c.name;

        // The shape overhangs the active area by 4 pixels at both ends and towards the pages.
        const auto bounds = shape.getBounds();
        EXPECT_NEAR (bounds.getWidth() + bounds.getHeight(), c.w + c.h + 12.0f, 0.6f) << c.name;
    }
}

TEST (W9TabShape, OverhangsTowardsThePages)
{
    const auto top = W9LookAndFeel::createTabShape (juce::TabbedButtonBar::TabsAtTop, 100, 29).getBounds();
    EXPECT_NEAR (top.getBottom(), 33.0f, 0.6f);
    EXPECT_NEAR (top.getY(), 0.0f, 0.6f);

    const auto left = W9LookAndFeel::createTabShape (juce::TabbedButtonBar::TabsAtLeft, 29, 100).getBounds();
    EXPECT_NEAR (left.getRight(), 33.0f, 0.6f);
    EXPECT_NEAR (left.getX(), 0.0f, 0.6f);
}

TEST_F (W9LookAndFeelTest, BackTabsAreDarkenedFrontTabKeepsItsColour)
{
    juce::TabbedComponent tabs (juce::TabbedButtonBar::TabsAtTop);
    tabs.setLookAndFeel (&lf);
    tabs.setTabBarDepth (29);
    tabs.addTab ("Status", RemoteColours::slateTab, new juce::Component(), true);
    tabs.addTab ("Setup", RemoteColours::slateTab, new juce::Component(), true);
    tabs.setSize (400, 100);
    tabs.setCurrentTabIndex (0);

    const auto image = render (tabs);
    auto& bar = tabs.getTabbedButtonBar();
    const auto front = bar.getTabButton (0)->getBounds();
    const auto back = bar.getTabButton (1)->getBounds();

    // Near the top of each tab, away from its text and from the framework's shadow along the
    // bottom of the bar.
    EXPECT_EQ (argb (image, front.getCentreX(), 8), 0xffd3d6dau);
    EXPECT_EQ (argb (image, back.getRight() - 20, 8), 0xff96989bu) << "darkened by 0.4";

    tabs.setLookAndFeel (nullptr);
}

//==============================================================================
TEST_F (W9LookAndFeelTest, TogglesWithoutTextFillOrCrossTheirWholeArea)
{
    juce::ToggleButton toggle;
    toggle.setLookAndFeel (&lf);
    toggle.setSize (11, 11);

    toggle.setToggleState (true, juce::dontSendNotification);
    auto image = render (toggle);
    EXPECT_EQ (argb (image, 5, 5), RemoteColours::lampGreen.getARGB());
    EXPECT_TRUE (near (image.getPixelAt (0, 5), 0xff000000, 60)) << "black outline at the edge";

    toggle.setToggleState (false, juce::dontSendNotification);
    image = render (toggle);
    EXPECT_TRUE (isReddish (image.getPixelAt (5, 5)));
    EXPECT_TRUE (isReddish (image.getPixelAt (2, 2))) << "the cross reaches 1.5 pixels from the corner";
    EXPECT_TRUE (isTransparent (image.getPixelAt (5, 1)));

    toggle.setLookAndFeel (nullptr);
}

TEST_F (W9LookAndFeelTest, ToggleWithTextHasItsBoxAtTheRight)
{
    juce::ToggleButton toggle ("Bypass");
    toggle.setLookAndFeel (&lf);
    toggle.setSize (100, 20);
    toggle.setToggleState (true, juce::dontSendNotification);

    const auto image = render (toggle);
    EXPECT_EQ (argb (image, 95, 10), 0xff42ff00u);
    EXPECT_TRUE (isTransparent (image.getPixelAt (89, 10)));

    toggle.setLookAndFeel (nullptr);
}

TEST_F (W9LookAndFeelTest, ComboBoxIsSlateWithADarkArrow)
{
    juce::ComboBox box;
    box.setLookAndFeel (&lf);
    box.setSize (280, 21);

    const auto image = draw (280, 21, [&] (juce::Graphics& g) { lf.drawComboBox (g, 280, 21, false, 0, 0, 0, 0, box); });
    EXPECT_EQ (argb (image, 10, 10), 0xffb3b8beu);
    // The arrow: 10.5 wide, 7 high, its right end 3 pixels in, centred: its middle is at (272, 9).
    EXPECT_TRUE (near (image.getPixelAt (272, 9), 0xff555555, 4));

    box.setLookAndFeel (nullptr);
}

TEST_F (W9LookAndFeelTest, ProgressBarOnInk)
{
    double p = 0.25;
    juce::ProgressBar bar (p);

    const auto image = draw (102, 20, [&] (juce::Graphics& g) { lf.drawProgressBar (g, bar, 102, 20, 0.25, {}); });
    EXPECT_EQ (argb (image, 10, 10), 0xffff0000u);
    EXPECT_EQ (argb (image, 80, 10), RemoteColours::ink.getARGB());
}

TEST_F (W9LookAndFeelTest, RotaryValueArcGrowsFromZeroOnTheArcTheW9KnobsUse)
{
    // Their angles run from 2 pi - 2.1 to 2 pi + 2.1: 0 dB stands at twelve o'clock all the same.
    const auto isOrange = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 120 && c.getGreen() < 200 && c.getBlue() < 60; };

    juce::Slider knob (juce::Slider::Rotary, juce::Slider::NoTextBox);
    knob.setLookAndFeel (&lf);
    knob.setRotaryParameters (W9Knob::arcStart, W9Knob::arcEnd, true);
    knob.setSize (77, 61);

    // clang-format off
    struct Case { double min, max, value; int orangeLeft, orangeRight; };
    const Case cases[] = {
        { -6.0,  6.0,  2.5, 0, 1 },
        { -6.0,  6.0, -2.5, 1, 0 },
        { -6.0,  6.0,  0.0, 0, 0 },
        { -12.0, 0.0, -3.0, 0, 1 },   // a cut from full level at the end of the arc
        { -12.0, 0.0,  0.0, 0, 0 },
        { 0.0, 100.0, 30.0, 1, 0 },
    };
    // clang-format on

    for (auto& c : cases)
    {
        knob.setRange (c.min, c.max, 0.1);
        knob.setValue (c.value, juce::dontSendNotification);
        const auto image = render (knob);

        EXPECT_EQ (count (image, { 0, 0, 37, 61 }, isOrange) > 10, c.orangeLeft == 1) << c.min << " " << c.value;
        EXPECT_EQ (count (image, { 40, 0, 37, 61 }, isOrange) > 10, c.orangeRight == 1) << c.min << " " << c.value;
    }

    knob.setLookAndFeel (nullptr);
}

TEST_F (W9LookAndFeelTest, RotaryValueArcGrowsFromZeroOnBipolarKnobs)
{
    const auto isOrange = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 120 && c.getGreen() < 200 && c.getBlue() < 60; };

    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel (&lf);
    knob.setRotaryParameters (-2.1f, 2.1f, true);
    knob.setSize (77, 61);

    // clang-format off
    struct Case { double min, max, value; int orangeLeft, orangeRight; };
    const Case cases[] = {
        { -6.0, 6.0, 3.0, 0, 1 },     // from twelve o'clock clockwise
        { -6.0, 6.0, -3.0, 1, 0 },    // from twelve o'clock anticlockwise
        { -6.0, 6.0, 0.0, 0, 0 },
        { 0.0, 100.0, 30.0, 1, 0 },   // from the start of the arc
    };
    // clang-format on

    for (auto& c : cases)
    {
        knob.setRange (c.min, c.max, 0.1);
        knob.setValue (c.value, juce::dontSendNotification);
        const auto image = render (knob);

        EXPECT_EQ (count (image, { 0, 0, 37, 61 }, isOrange) > 10, c.orangeLeft == 1) << c.value;
        EXPECT_EQ (count (image, { 40, 0, 37, 61 }, isOrange) > 10, c.orangeRight == 1) << c.value;
    }

    knob.setLookAndFeel (nullptr);
}
}
