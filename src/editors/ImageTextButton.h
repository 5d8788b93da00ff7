#pragma once

#include "look/JuceGui.h"

/** An image button that prints a small caption in its top-left corner and its button text
    over its image (centred in the whole button when there is no caption).
*/
class ImageTextButton : public juce::ImageButton
{
public:
    /** buttonText is printed over the image; the second text is not used. With a valid
        downImage the button takes its size; with both images valid, normalImage is shown
        normally and under the mouse, downImage (washed with white) while pressed.
    */
    ImageTextButton (const juce::String& buttonText, const juce::String& unused,
                     const juce::Image& downImage, const juce::Image& normalImage,
                     const juce::String& caption);
    ~ImageTextButton() override;

    const juce::String& getCaption() const noexcept { return caption; }

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::String caption;
    juce::Colour onColour { 0x00000000 };
    juce::Colour offColour { 0x00000000 };
    juce::Justification nameJustification { 36 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageTextButton)
};
