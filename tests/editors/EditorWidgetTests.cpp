#include "look/LookTestHelpers.h"
#include "look/RemoteColours.h"
#include "editors/BargraphComponent.h"
#include "editors/ImageTabbedComponent.h"
#include "editors/ImageTextButton.h"
#include "editors/LedComponent.h"
#include "editors/RestrictedLabel.h"
#include "editors/W9LookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace looktest;

namespace
{
//==============================================================================
struct LedCase
{
    int set;
    int stored;
};

TEST (LedComponent, ClampsItsStateAndDrawsIt)
{
    const LedCase cases[] = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 5, 2 }, { -1, 0 } };

    for (auto& c : cases)
    {
        LedComponent led;
        led.setSize (11, 11);
        led.setState (c.set);
        EXPECT_EQ (led.getState(), c.stored) << "setState (" << c.set << ")";

        const auto image = render (led);
        const auto centre = image.getPixelAt (5, 5);

        switch (c.stored)
        {
            case 0: EXPECT_EQ (centre.getARGB(), 0xff555555u) << c.set; break;
            case 1: EXPECT_EQ (centre.getARGB(), 0xff90ee90u) << c.set; break;
            default:
                EXPECT_TRUE (isReddish (centre)) << c.set;
                EXPECT_TRUE (isTransparent (image.getPixelAt (5, 1))) << "a cross has no circle";
                break;
        }
    }
}

TEST (LedComponent, StartsOnAndIsNamedLed)
{
    LedComponent led;
    EXPECT_EQ (led.getState(), 1);
    EXPECT_EQ (led.getName(), "led");
}

TEST (LedComponent, CrossIsRedDarkenedAndCornerToCorner)
{
    LedComponent led;
    led.setSize (44, 44);
    led.setState (2);
    const auto image = render (led);

    EXPECT_TRUE (near (image.getPixelAt (22, 22), RemoteColours::faultRed.getARGB(), 3));
    EXPECT_TRUE (isReddish (image.getPixelAt (3, 3))) << "diagonal from the reduced corner";
    EXPECT_TRUE (isReddish (image.getPixelAt (40, 3)));
    EXPECT_TRUE (isTransparent (image.getPixelAt (22, 3)));
}

//==============================================================================
struct LevelCase
{
    float amplitude;
    float fraction;
};

TEST (BargraphComponent, ConvertsAmplitudeToLitFraction)
{
    // clang-format off
    const LevelCase cases[] = {
        { 0.0f, 0.0f }, { -0.5f, 0.0f }, { 1.0f, 1.0f }, { 3.0f, 1.0f },
        { 0.00316f, 0.0f },      // -50 dB
        { 0.001f, 0.0f },        // below the floor
        { 0.0562f, 0.5f },       // -25 dB
        { 0.1f, 0.6f },          // -20 dB
        { std::nanf (""), 0.0f },
    };
    // clang-format on

    for (auto& c : cases)
        EXPECT_NEAR (BargraphComponent::levelForAmplitude (c.amplitude), c.fraction, 0.002f) << c.amplitude;
}

TEST (BargraphComponent, LightsFromTheBottom)
{
    BargraphComponent meter;
    meter.setSize (12, 90);
    EXPECT_EQ (meter.getName(), "bargraph");

    auto image = render (meter);
    EXPECT_EQ (count (image, [] (juce::Colour c) { return c.getARGB() != 0xff000000; }), 0) << "nothing lit at first";

    meter.setLevel (0.0562f);   // half
    image = render (meter);
    EXPECT_EQ (argb (image, 6, 20), 0xff000000u);
    EXPECT_TRUE (image.getPixelAt (6, 70).getGreen() > 100) << "lit below the middle";
    EXPECT_EQ (argb (image, 0, 70), 0xff000000u) << "one-pixel black frame";

    meter.setLevel (1.0f);
    image = render (meter);
    EXPECT_TRUE (isReddish (image.getPixelAt (6, 1))) << "red at the top of a full meter";
    EXPECT_TRUE (near (image.getPixelAt (6, 88), 0xff008000, 8)) << "green at the bottom";
    const auto yellowish = image.getPixelAt (6, 18);
    EXPECT_TRUE (yellowish.getRed() > 200 && yellowish.getGreen() > 200) << "yellow a fifth of the way down";
}

/** Counts the repaints of a visible component, off the desktop: the component reports every
    repaint to its cached image before anything else.
*/
class RepaintCounter
{
public:
    explicit RepaintCounter (juce::Component& c) : component (c)
    {
        component.setVisible (true);
        component.setCachedComponentImage (image);
        image->count = 0;   // attaching it repaints once
    }

    ~RepaintCounter() { component.setCachedComponentImage (nullptr); }

    int count() const { return image->count; }

private:
    struct CountingImage : public juce::CachedComponentImage
    {
        int count = 0;

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override
        {
            ++count;
            return false;
        }
        bool invalidate (const juce::Rectangle<int>&) override
        {
            ++count;
            return false;
        }
        void releaseResources() override {}
    };

    juce::Component& component;
    CountingImage* image = new CountingImage();   // owned by the component
};

TEST (BargraphComponent, RepaintsOnlyWhenTheLevelChanges)
{
    BargraphComponent meter;
    meter.setSize (12, 90);
    RepaintCounter repaints (meter);

    meter.setLevel (0.5f);
    EXPECT_EQ (repaints.count(), 1);
    meter.setLevel (0.5f);
    EXPECT_EQ (repaints.count(), 1) << "the same level twice repaints once";
    meter.setLevel (0.6f);
    EXPECT_EQ (repaints.count(), 2);
    meter.setLevel (-1.0f);
    meter.setLevel (0.0f);
    EXPECT_EQ (repaints.count(), 3) << "both mean an empty meter";
    meter.setLevel (std::nanf (""));
    EXPECT_EQ (repaints.count(), 3);
}

TEST (LedComponent, RepaintsOnEverySetState)
{
    LedComponent led;
    led.setSize (11, 11);
    RepaintCounter repaints (led);

    led.setState (1);
    led.setState (1);
    EXPECT_EQ (repaints.count(), 2);
}

//==============================================================================
juce::Image plainImage (int w, int h, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    image.clear (image.getBounds(), colour);
    return image;
}

TEST (ImageTextButton, TakesTheDownImageSize)
{
    const auto normal = plainImage (40, 20, juce::Colours::grey);
    const auto down = plainImage (32, 13, juce::Colours::red);

    ImageTextButton button ("Name", "ignored", down, normal, "A");
    EXPECT_EQ (button.getName(), "ImageTextButton");
    EXPECT_EQ (button.getButtonText(), "Name");
    EXPECT_EQ (button.getCaption(), "A");
    EXPECT_EQ (button.getWidth(), 32);
    EXPECT_EQ (button.getHeight(), 13);
    EXPECT_TRUE (button.getNormalImage().isValid());

    ImageTextButton noImages ("Name", {}, {}, {}, {});
    EXPECT_EQ (noImages.getWidth(), 0);
    EXPECT_FALSE (noImages.getNormalImage().isValid());
}

TEST (ImageTextButton, CentresItsNameWithoutACaption)
{
    const auto clear = plainImage (80, 40, juce::Colours::transparentBlack);
    ImageTextButton button ("WWW", {}, clear, clear, {});

    const auto text = boundsOf (render (button), isOpaque);
    ASSERT_FALSE (text.isEmpty());
    EXPECT_NEAR (text.getCentreX(), 40, 2);
    EXPECT_NEAR (text.getCentreY(), 20, 2);
}

TEST (ImageTextButton, PutsCaptionTopLeftAndNameUnderIt)
{
    const auto clear = plainImage (80, 40, juce::Colours::transparentBlack);
    ImageTextButton button ("WWW", {}, clear, clear, "C");

    const auto image = render (button);
    const auto caption = boundsOf (image.getClippedImage ({ 0, 0, 20, 12 }), isOpaque);
    const auto name = boundsOf (image.getClippedImage ({ 0, 12, 80, 12 }), isOpaque);

    EXPECT_FALSE (caption.isEmpty());
    ASSERT_FALSE (name.isEmpty());
    EXPECT_NEAR (name.getCentreX(), 40, 2);
    EXPECT_EQ (count (image, { 0, 26, 80, 14 }, isOpaque), 0) << "nothing below the name band";
}

TEST (ImageTextButton, DisabledDrawsItsTextsAtHalfOpacity)
{
    const auto clear = plainImage (80, 40, juce::Colours::transparentBlack);
    ImageTextButton button ("WWW", {}, clear, clear, {});

    const auto maxAlpha = [] (const juce::Image& image) {
        int m = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                m = juce::jmax (m, (int) image.getPixelAt (x, y).getAlpha());
        return m;
    };

    EXPECT_EQ (maxAlpha (render (button)), 255);

    button.setEnabled (false);
    EXPECT_NEAR (maxAlpha (render (button)), 127, 1);
}

//==============================================================================
struct RestrictedLabelTest : public ::testing::Test
{
    RestrictedLabelTest()
    {
        label.setSize (120, 20);
        label.setEditable (true);
        label.showEditor();
    }

    ~RestrictedLabelTest() override
    {
        label.hideEditor (true);
    }

    juce::TextEditor& editor()
    {
        auto* e = label.getCurrentTextEditor();
        EXPECT_NE (e, nullptr);
        return *e;
    }

    RestrictedLabel label { "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -" };
};

TEST_F (RestrictedLabelTest, RefusesTheSixteenthCharacter)
{
    EXPECT_EQ (label.getMaximumLength(), 15);

    editor().insertTextAtCaret ("ABCDEFGHIJKLMNO");
    EXPECT_EQ (editor().getText(), "ABCDEFGHIJKLMNO");

    editor().insertTextAtCaret ("P");
    EXPECT_EQ (editor().getText(), "ABCDEFGHIJKLMNO");
}

TEST_F (RestrictedLabelTest, RefusesCharactersOutsideItsSet)
{
    editor().insertTextAtCaret ("My_Preset!");
    EXPECT_EQ (editor().getText(), "MyPreset");

    editor().insertTextAtCaret (" 2-b");
    EXPECT_EQ (editor().getText(), "MyPreset 2-b");
}

TEST (RestrictedLabel, StartsEmptyAndNotEditable)
{
    RestrictedLabel label ("abc");
    EXPECT_TRUE (label.getName().isEmpty());
    EXPECT_TRUE (label.getText().isEmpty());
    EXPECT_FALSE (label.isEditableOnSingleClick());
    EXPECT_FALSE (label.isEditableOnDoubleClick());
    EXPECT_EQ (label.getAllowedCharacters(), "abc");
}

//==============================================================================
template <typename Tabs>
void setUpTabs (Tabs& tabs, juce::LookAndFeel& lf)
{
    tabs.setLookAndFeel (&lf);
    tabs.setTabBarDepth (29);
    tabs.setColour (juce::TabbedComponent::backgroundColourId, juce::Colour (0xffeeeeee));
    tabs.setOutline (0);
    tabs.addTab ("Status", RemoteColours::slateTab, new juce::Component(), true);
    tabs.addTab ("Setup", RemoteColours::slateTab, new juce::Component(), true);
    tabs.setSize (300, 200);
}

TEST (ImageTabbedComponent, WithoutAnImagePaintsLikeAPlainTabbedComponent)
{
    W9LookAndFeel lf;
    ImageTabbedComponent withImages (juce::TabbedButtonBar::TabsAtTop);
    juce::TabbedComponent plain (juce::TabbedButtonBar::TabsAtTop);
    setUpTabs (withImages, lf);
    setUpTabs (plain, lf);

    // An image for the first tab only: the second has none.
    withImages.addTabImage (plainImage (300, 171, juce::Colours::orange));
    withImages.setCurrentTabIndex (1);
    plain.setCurrentTabIndex (1);

    const auto a = render (withImages);
    const auto b = render (plain);
    int differing = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++differing;

    EXPECT_EQ (differing, 0);

    withImages.setLookAndFeel (nullptr);
    plain.setLookAndFeel (nullptr);
}

TEST (ImageTabbedComponent, PaintsTheCurrentTabsImageUnderTheTabBar)
{
    W9LookAndFeel lf;
    ImageTabbedComponent tabs (juce::TabbedButtonBar::TabsAtTop);
    setUpTabs (tabs, lf);
    tabs.addTabImage (plainImage (300, 171, juce::Colours::orange));
    tabs.addTabImage (plainImage (100, 50, juce::Colours::blue));

    tabs.setCurrentTabIndex (0);
    auto image = render (tabs);
    EXPECT_EQ (argb (image, 150, 100), 0xffffa500u);
    EXPECT_EQ (argb (image, 150, 29), 0xffffa500u) << "directly under the tab bar";

    tabs.setCurrentTabIndex (1);
    image = render (tabs);
    EXPECT_EQ (argb (image, 50, 50), 0xff0000ffu);
    EXPECT_EQ (argb (image, 200, 150), 0xffeeeeeeu) << "the background colour around a smaller image";

    tabs.setLookAndFeel (nullptr);
}
}
