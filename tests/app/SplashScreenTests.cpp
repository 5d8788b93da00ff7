#include "app/GuiTestHelpers.h"
#include "app/ZVKSplashScreen.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
struct SplashScreenTest : public ::testing::Test
{
    juce::Component host;
    ZVKSplashScreen splash;

    SplashScreenTest()
    {
        host.setBounds (100, 80, 800, 600);
        host.addToDesktop (0);
        host.setVisible (true);
    }

    ~SplashScreenTest() override
    {
        splash.dismiss();
        host.removeFromDesktop();
    }
};
}

TEST_F (SplashScreenTest, ShowsModalAndOnTopCentredOnTheHost)
{
    splash.showCentredOn (host);

    EXPECT_TRUE (splash.isOnDesktop());
    EXPECT_TRUE (splash.isCurrentlyModal());
    EXPECT_TRUE (splash.isAlwaysOnTop());
    EXPECT_EQ (splash.getScreenBounds(), juce::Rectangle<int> (200, 180, 600, 400));
    ASSERT_NE (splash.getPeer(), nullptr);
    EXPECT_NE (splash.getPeer()->getStyleFlags() & juce::ComponentPeer::windowIsTemporary, 0);
    EXPECT_EQ (splash.getPeer()->getStyleFlags() & juce::ComponentPeer::windowHasTitleBar, 0);
}

TEST_F (SplashScreenTest, ClosesOnAClickOnItAndOnAnyInputElsewhere)
{
    const struct
    {
        bool clickOnBox;
    } cases[] = { { true }, { false } };

    for (const auto& c : cases)
    {
        splash.showCentredOn (host);
        ASSERT_TRUE (splash.isCurrentlyModal());

        if (c.clickOnBox)
            splash.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                                                {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &splash, &splash,
                                                juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false));
        else
            splash.inputAttemptWhenModal();

        EXPECT_FALSE (splash.isOnDesktop());
        EXPECT_FALSE (splash.isCurrentlyModal());
    }
}

TEST_F (SplashScreenTest, EveryShowingRestartsTheAnimationFromTheCentre)
{
    const auto targets = splash.finalCircleBounds();
    ASSERT_EQ (targets.size(), 4);

    // r = 400 / 18; top, lower right, lower left, then the centre.
    EXPECT_EQ (targets[0], juce::Rectangle<int> (296, 174, 8, 8));
    EXPECT_EQ (targets[1], juce::Rectangle<int> (315, 207, 8, 8));
    EXPECT_EQ (targets[2], juce::Rectangle<int> (277, 207, 8, 8));
    EXPECT_EQ (targets[3], juce::Rectangle<int> (296, 196, 8, 8));

    for (int showing = 0; showing < 2; ++showing)
    {
        splash.showCentredOn (host);

        for (auto* circle : splash.getCircles())
        {
            EXPECT_EQ (circle->getBounds(), juce::Rectangle<int> (300, 200, 1, 1));
            EXPECT_EQ (circle->getAlpha(), 0.0f);
        }

        ASSERT_TRUE (zvktest::pumpUntil ([&] {
            for (int i = 0; i < 4; ++i)
                if (splash.getCircles()[i]->getBounds() != targets[i] || splash.getCircles()[i]->getAlpha() < 1.0f)
                    return false;

            return true;
        },
                                         3000));

        splash.dismiss();
    }
}

TEST_F (SplashScreenTest, DrawsTheGradientPanelTitleAndEmblem)
{
    splash.finishAnimation();
    const auto image = splash.createComponentSnapshot (splash.getLocalBounds());

    // The 34-pixel margin stays unpainted; inside, the gradient runs from dark at the centre
    // to brighter towards the corner.
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0);
    const auto nearCentre = image.getPixelAt (150, 350);
    const auto nearCorner = image.getPixelAt (560, 360);
    EXPECT_LT (nearCentre.getBrightness(), nearCorner.getBrightness());

    // The white line from the centre circle up to the top circle, over the dark panel.
    float brightestOnLine = 0.0f;
    for (int x = 297; x <= 303; ++x)
        brightestOnLine = juce::jmax (brightestOnLine, image.getPixelAt (x, 188).getBrightness());

    EXPECT_GT (brightestOnLine, 0.6f);
    EXPECT_LT (image.getPixelAt (320, 188).getBrightness(), 0.4f);

    // Some of the title's white text in the upper half.
    int whiteInTitle = 0;
    for (int y = 100; y < 200; ++y)
        for (int x = 40; x < 560; ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.9f)
                ++whiteInTitle;

    EXPECT_GT (whiteInTitle, 500);

    zvktest::saveScreenshot (image, "about-box");
}
