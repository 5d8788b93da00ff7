#pragma once

#include "look/JuceGui.h"

/** A picture button of the main window's toolbar: its image for the current state at its
    natural size, no background. The owner gives it one image drawable per state.
*/
class ZVKImageButton : public juce::DrawableButton
{
public:
    explicit ZVKImageButton (const juce::String& name);
    ~ZVKImageButton() override;

    /** Draws the normal and pressed images as masks in normalColour and the hover image as a
        mask in hoverColour, and sets the tooltip. Images that are not image drawables are
        left as they are.
    */
    void setColoursAndTooltip (juce::Colour normalColour, juce::Colour hoverColour, const juce::String& tooltip);

    /** A number the owner may keep with the button; 0 until set. */
    int getTag() const noexcept { return tag; }
    void setTag (int newTag) noexcept { tag = newTag; }

private:
    int tag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVKImageButton)
};
