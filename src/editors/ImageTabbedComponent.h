#pragma once

#include "look/JuceGui.h"

/** A tabbed component that paints one background image per tab, directly under a tab bar
    along the top; a tab without an image paints as a plain tabbed component.
*/
class ImageTabbedComponent : public juce::TabbedComponent
{
public:
    explicit ImageTabbedComponent (juce::TabbedButtonBar::Orientation orientation);
    ~ImageTabbedComponent() override;

    /** Appends the image of the next tab; image i belongs to tab i. */
    void addTabImage (const juce::Image& image) { images.add (image); }

    const juce::Array<juce::Image>& getTabImages() const noexcept { return images; }

    void paint (juce::Graphics&) override;

private:
    juce::Array<juce::Image> images;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageTabbedComponent)
};
