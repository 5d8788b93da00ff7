#include "editors/ImageTextButton.h"

#include "look/ColourMaths.h"

ImageTextButton::ImageTextButton (const juce::String& buttonText, const juce::String&,
                                  const juce::Image& down, const juce::Image& normal,
                                  const juce::String& captionText)
    : ImageButton ("ImageTextButton"),
      caption (captionText)
{
    if (down.isValid())
    {
        if (normal.isValid())
            setImages (true, false, true,
                       normal, 1.0f, juce::Colours::transparentBlack,
                       normal, 1.0f, juce::Colours::transparentBlack,
                       down, 1.0f, ColourMaths::withAlpha (juce::Colours::white, 0.3),
                       0.0f);

        setSize (down.getWidth(), down.getHeight());
    }

    setButtonText (buttonText);
}

ImageTextButton::~ImageTextButton() = default;

void ImageTextButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    ImageButton::paintButton (g, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    const auto colour = getToggleState() || shouldDrawButtonAsDown ? onColour : offColour;

    g.setColour (ColourMaths::withAlpha (colour, isEnabled() ? 1.0 : 0.5));
    g.setFont (juce::Font (11.0f, juce::Font::bold));

    g.drawText (caption, 0, 0, 20, 12, juce::Justification::centred, false);

    if (caption.isNotEmpty())
        g.drawText (getButtonText(), 0, 12, getWidth(), 12, nameJustification, false);
    else
        g.drawText (getButtonText(), 0, 0, getWidth(), getHeight(), nameJustification, false);
}
