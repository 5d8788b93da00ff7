#pragma once

#include "look/CircleComp.h"

/** The About box: a dark blue panel with the product title, the version and an emblem of
    four circles that opens with a short animation. It is modal while shown and closes on
    the first click anywhere in the program.
*/
class ZVKSplashScreen : public juce::Component
{
public:
    ZVKSplashScreen();
    ~ZVKSplashScreen() override;

    /** Puts the box on the desktop, 600 by 400, centred on the given component, modal and
        always on top, and starts the opening animation.
    */
    void showCentredOn (juce::Component& centreAround);

    /** Takes the box off the desktop and ends its modal state. */
    void dismiss();

    /** Where the emblem's circles end up once the animation has run: the three outer
        circles first (top, lower right, lower left), then the centre one.
    */
    juce::Array<juce::Rectangle<int>> finalCircleBounds() const;

    /** Places the circles at their final bounds at once, as after the animation. */
    void finishAnimation();

    const juce::OwnedArray<CircleComp>& getCircles() const noexcept { return circles; }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void inputAttemptWhenModal() override;

    /** Escape closes the box; keys pressed in other windows of the program reach it too while
        it is modal.
    */
    bool keyPressed (const juce::KeyPress& key) override;
    void childBoundsChanged (juce::Component* child) override;

private:
    void startAnimation();

    juce::OwnedArray<CircleComp> circles;   // three outer circles, then the centre circle

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVKSplashScreen)
};
