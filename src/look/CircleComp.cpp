#include "look/CircleComp.h"

void CircleComp::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (2.0f);

    g.setColour (juce::Colour (0xffffffff));
    g.fillEllipse (area);

    g.setColour (juce::Colour (0xff555555));
    g.drawEllipse (area, 2.0f);
}
