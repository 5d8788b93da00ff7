#include "look/ZVKImageButton.h"

#include <gtest/gtest.h>

namespace
{
std::unique_ptr<juce::DrawableImage> iconDrawable()
{
    juce::Image image (juce::Image::ARGB, 24, 24, true);
    image.clear ({ 4, 4, 16, 16 }, juce::Colours::black);

    auto d = std::make_unique<juce::DrawableImage>();
    d->setImage (image);
    return d;
}

juce::Colour overlayOf (juce::Drawable* d)
{
    auto* image = dynamic_cast<juce::DrawableImage*> (d);
    return image != nullptr ? image->getOverlayColour() : juce::Colour();
}

TEST (ZVKImageButton, StartsWithWhiteTextAndRawImages)
{
    ZVKImageButton button ("Add");
    EXPECT_EQ (button.getName(), "Add");
    EXPECT_EQ (button.getStyle(), juce::DrawableButton::ImageRaw);
    EXPECT_EQ (button.findColour (juce::DrawableButton::textColourId).getARGB(), 0xffffffffu);
    EXPECT_EQ (button.getTag(), 0);
}

TEST (ZVKImageButton, ColoursTheNormalPressedAndHoverImages)
{
    ZVKImageButton button ("Add");
    auto icon = iconDrawable();
    button.setImages (icon.get(), icon.get(), icon.get(), icon.get(), icon.get(), icon.get(), icon.get(), icon.get());

    button.setColoursAndTooltip (juce::Colours::white, juce::Colour (0xff90ee90), "Add Device");

    EXPECT_EQ (overlayOf (button.getNormalImage()).getARGB(), 0xffffffffu);
    EXPECT_EQ (overlayOf (button.getDownImage()).getARGB(), 0xffffffffu);
    EXPECT_EQ (overlayOf (button.getOverImage()).getARGB(), 0xff90ee90u);
    EXPECT_EQ (button.getTooltip(), "Add Device");

    // The icon shows as a mask in the overlay colour.
    button.setSize (24, 24);
    juce::Image rendered (juce::Image::ARGB, 24, 24, true);
    {
        juce::Graphics g (rendered);
        button.paintEntireComponent (g, true);
    }
    EXPECT_EQ (rendered.getPixelAt (12, 12).getARGB(), 0xffffffffu);
    EXPECT_EQ (rendered.getPixelAt (1, 1).getAlpha(), 0);
}

TEST (ZVKImageButton, LeavesDrawablesThatAreNotImagesAlone)
{
    ZVKImageButton button ("About");
    juce::DrawablePath path;
    juce::Path p;
    p.addEllipse (0, 0, 20, 20);
    path.setPath (p);
    button.setImages (&path);

    button.setColoursAndTooltip (juce::Colours::white, juce::Colours::green, "About");
    EXPECT_NE (dynamic_cast<juce::DrawablePath*> (button.getNormalImage()), nullptr);
    EXPECT_EQ (button.getTooltip(), "About");
}
}
