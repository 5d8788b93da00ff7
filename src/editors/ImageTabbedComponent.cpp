#include "editors/ImageTabbedComponent.h"

ImageTabbedComponent::ImageTabbedComponent (juce::TabbedButtonBar::Orientation orientation)
    : TabbedComponent (orientation)
{
}

ImageTabbedComponent::~ImageTabbedComponent() = default;

void ImageTabbedComponent::paint (juce::Graphics& g)
{
    const auto image = images[getCurrentTabIndex()];

    if (! image.isValid())
    {
        TabbedComponent::paint (g);
        return;
    }

    g.fillAll (findColour (juce::TabbedComponent::backgroundColourId));
    g.drawImageAt (image, 0, getTabBarDepth());
}
