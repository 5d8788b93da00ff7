#include "editors/LedComponent.h"

#include "look/RemoteColours.h"

LedComponent::LedComponent()
    : Component ("led")
{
}

LedComponent::~LedComponent() = default;

void LedComponent::setState (int newState)
{
    state = juce::jlimit (0, 2, newState);
    notRead = false;
    repaint();
}

void LedComponent::showNotRead()
{
    notRead = true;
    repaint();
}

void LedComponent::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().reduced (1).toFloat();

    if (notRead)
    {
        // An empty ring: no colour and no cross claims anything about the device.
        g.setColour (notReadColour);
        g.drawEllipse (r.reduced (0.5f), 1.0f);
        return;
    }

    if (state == off || state == on)
    {
        g.setColour (state == on ? RemoteColours::lampGreen : juce::Colour (0xff555555));
        g.fillEllipse (r);
        g.setColour (juce::Colours::black);
        g.drawEllipse (r, 1.5f);
        return;
    }

    juce::Path cross;
    cross.startNewSubPath (r.getTopLeft());
    cross.lineTo (r.getBottomRight());
    cross.startNewSubPath (r.getTopRight());
    cross.lineTo (r.getBottomLeft());

    g.setColour (RemoteColours::faultRed);
    g.strokePath (cross, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
