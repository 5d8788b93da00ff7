#include "app/ZVKSplashScreen.h"

#include "look/RemoteColours.h"

namespace
{
constexpr int circleSize = 8;
constexpr int numOuterCircles = 3;

juce::String versionText()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        return app->getApplicationVersion();

    return JUCE_APPLICATION_VERSION_STRING;
}

juce::Font splashFont (float height)
{
    return juce::Font ("Gill Sans Nova", "Light", height);
}
}

//==============================================================================
ZVKSplashScreen::ZVKSplashScreen()
{
    for (int i = 0; i < numOuterCircles + 1; ++i)
        addAndMakeVisible (circles.add (new CircleComp()));

    setSize (600, 400);
}

ZVKSplashScreen::~ZVKSplashScreen()
{
    for (auto* circle : circles)
        juce::Desktop::getInstance().getAnimator().cancelAnimation (circle, false);
}

void ZVKSplashScreen::showCentredOn (juce::Component& centreAround)
{
    setBounds (juce::Rectangle<int> (600, 400).withCentre (centreAround.getScreenBounds().getCentre()));
    setVisible (true);
    setAlwaysOnTop (true);
    addToDesktop (juce::ComponentPeer::windowIsTemporary);
    enterModalState();
    startAnimation();
}

void ZVKSplashScreen::dismiss()
{
    if (isOnDesktop())
        removeFromDesktop();

    exitModalState (0);
}

void ZVKSplashScreen::mouseDown (const juce::MouseEvent&)
{
    dismiss();
}

void ZVKSplashScreen::inputAttemptWhenModal()
{
    dismiss();
}

bool ZVKSplashScreen::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    dismiss();
    return true;
}

void ZVKSplashScreen::childBoundsChanged (juce::Component*)
{
    // The lines between the circles cross the whole emblem, not just the moving circles.
    repaint();
}

//==============================================================================
juce::Array<juce::Rectangle<int>> ZVKSplashScreen::finalCircleBounds() const
{
    const auto centre = getLocalBounds().getCentre().toFloat();
    const float r = (float) getHeight() / 18.0f;
    juce::Array<juce::Rectangle<int>> result;

    for (int i = 0; i < numOuterCircles; ++i)
    {
        const float a = juce::MathConstants<float>::twoPi * (float) i / (float) numOuterCircles;
        const juce::Point<float> at (centre.x + r * std::sin (a), centre.y - r * std::cos (a));
        result.add (juce::Rectangle<int> (circleSize, circleSize).withCentre (at.roundToInt()));
    }

    result.add (juce::Rectangle<int> (circleSize, circleSize).withCentre (centre.roundToInt()));
    return result;
}

void ZVKSplashScreen::startAnimation()
{
    auto& animator = juce::Desktop::getInstance().getAnimator();
    const auto targets = finalCircleBounds();
    const auto start = juce::Rectangle<int> (1, 1).withCentre (getLocalBounds().getCentre());

    for (int i = 0; i < circles.size(); ++i)
    {
        auto* circle = circles[i];
        animator.cancelAnimation (circle, false);
        circle->setBounds (start);
        circle->setAlpha (0.0f);

        const int ms = i < numOuterCircles ? 500 : 250;
        animator.animateComponent (circle, targets[i], 1.0f, ms, false, 0.0, 0.5);
    }
}

void ZVKSplashScreen::finishAnimation()
{
    const auto targets = finalCircleBounds();

    for (int i = 0; i < circles.size(); ++i)
    {
        juce::Desktop::getInstance().getAnimator().cancelAnimation (circles[i], false);
        circles[i]->setBounds (targets[i]);
        circles[i]->setAlpha (1.0f);
    }
}

//==============================================================================
void ZVKSplashScreen::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();

    g.setGradientFill (juce::ColourGradient (RemoteColours::blue.darker (0.6f), w / 2.0f, h / 2.0f,
                                             RemoteColours::blue.brighter (0.1f), w, h, true));
    g.fillRect (getLocalBounds().reduced (34));

    g.setColour (juce::Colours::white);

    auto titleArea = getLocalBounds().reduced (16);
    titleArea.setBottom (getHeight() / 2);
    g.setFont (splashFont (h / 6.0f));
    g.drawText ("ZVK REMOTE", titleArea, juce::Justification::centred, true);

    const auto versionFont = splashFont (h / 24.0f);
    g.setFont (versionFont);
    g.drawText ("Version: " + versionText(),
                juce::Rectangle<float> (16.0f, h * 2.0f / 3.0f, w - 32.0f, versionFont.getHeight()),
                juce::Justification::centred, true);

    const auto hub = circles.getLast()->getBounds().toFloat().getCentre();

    for (int i = 0; i < numOuterCircles; ++i)
        g.drawLine (juce::Line<float> (hub, circles[i]->getBounds().toFloat().getCentre()), 1.0f);
}
