#include "look/TableRows.h"

#include "look/RemoteColours.h"

namespace TableRows
{
void paintBackground (juce::Graphics& g, int row, bool selected)
{
    if (selected)
        g.fillAll (RemoteColours::blue.withAlpha (0.25f));
    else if (row % 2 == 1)
        g.fillAll (RemoteColours::blue.withAlpha (0.05f));
}

void paintCell (juce::Graphics& g, const juce::String& text, int width, int height, bool isFault)
{
    g.setColour (isFault ? RemoteColours::faultRed : juce::Colours::black);
    g.setFont (juce::Font (13.0f, isFault ? juce::Font::bold : juce::Font::plain));
    g.drawText (text, 4, 0, width - 8, height, juce::Justification::centredLeft, true);
}
}
