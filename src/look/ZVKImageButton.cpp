#include "look/ZVKImageButton.h"

namespace
{
void setOverlay (juce::Drawable* drawable, juce::Colour colour)
{
    if (auto* image = dynamic_cast<juce::DrawableImage*> (drawable))
        image->setOverlayColour (colour);
}
}

ZVKImageButton::ZVKImageButton (const juce::String& name)
    : DrawableButton (name, juce::DrawableButton::ImageRaw)
{
    repaint();
    setColour (juce::DrawableButton::textColourId, juce::Colours::white);
}

ZVKImageButton::~ZVKImageButton() = default;

void ZVKImageButton::setColoursAndTooltip (juce::Colour normalColour, juce::Colour hoverColour,
                                           const juce::String& tooltip)
{
    setOverlay (getNormalImage(), normalColour);
    setOverlay (getDownImage(), normalColour);
    setOverlay (getOverImage(), hoverColour);
    setTooltip (tooltip);
    repaint();
}
