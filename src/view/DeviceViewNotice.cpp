#include "view/DeviceViewNotice.h"

#include "look/RemoteColours.h"
#include "registry/DeviceIds.h"

using namespace DeviceIds;

namespace
{
constexpr int margin = 24;
constexpr int buttonHeight = 24;
}

DeviceView::Notice::Notice()
{
    setName ("Device View Notice");
    setInterceptsMouseClicks (false, true);

    for (auto* b : { &showAllButton, &addDeviceButton })
    {
        // Filled in the window's blue, so that they read as buttons on the white and grey.
        b->setColour (juce::TextButton::buttonColourId, RemoteColours::blue);
        b->setColour (juce::TextButton::buttonOnColourId, RemoteColours::navy);
        b->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        b->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        b->addListener (this);
        addChildComponent (b);
    }

    showAllButton.setTooltip ("Switch every value of every grouping on, so that all known devices are shown");
    addDeviceButton.setTooltip ("Add a device by its IPv4 address");
    setVisible (false);
}

DeviceView::Notice::~Notice()
{
    showAllButton.removeListener (this);
    addDeviceButton.removeListener (this);
}

int DeviceView::Notice::countDevices (const juce::ValueTree& node)
{
    int n = 0;

    for (const auto& child : node)
        n += child.hasProperty (MacAddress) ? 1 : countDevices (child);

    return n;
}

void DeviceView::Notice::update (const juce::ValueTree& registryTree, const juce::ValueTree& displayTree, bool discoveryOn)
{
    numKnown = countDevices (registryTree);
    numShown = countDevices (displayTree);

    if (numKnown == 0)
        kind = discoveryOn ? Kind::searching : Kind::discoveryOff;
    else if (numShown < numKnown)
        kind = Kind::filtered;
    else
        kind = Kind::none;

    showAllButton.setVisible (kind == Kind::filtered);
    addDeviceButton.setVisible (kind == Kind::searching || kind == Kind::discoveryOff);
    setVisible (kind != Kind::none);
    resized();
    repaint();
}

juce::String DeviceView::Notice::getText() const
{
    switch (kind)
    {
        case Kind::searching:
            return "Looking for devices on the local network...\n\n"
                   "Devices on this computer's network segments answer within a few seconds. "
                   "A device behind a router does not hear the search: add it by its IP address "
                   "with Add Device (the + button in the toolbar).";

        case Kind::discoveryOff:
            return "Discovery is off: the program is not looking for devices on the local network.\n\n"
                   "To turn it on, open Settings (the cog in the toolbar) and tick \"Do UDP Broadcast\". "
                   "A device can also be added by its IP address with Add Device (the + button in the toolbar).";

        case Kind::filtered:
            return juce::String (numShown) + " of " + juce::String (numKnown) + " devices shown";

        case Kind::none:
            break;
    }

    return {};
}

juce::Rectangle<int> DeviceView::Notice::layOut (juce::Rectangle<int> treeArea)
{
    switch (kind)
    {
        case Kind::filtered:
            setBounds (treeArea.removeFromTop (bannerHeight));
            return treeArea;

        case Kind::searching:
        case Kind::discoveryOff:
            // With nothing known the tree has no rows to show: the words take its place.
            setBounds (treeArea);
            return {};

        case Kind::none:
            break;
    }

    return treeArea;
}

juce::Rectangle<int> DeviceView::Notice::textArea() const
{
    if (kind == Kind::filtered)
        return getLocalBounds().withTrimmedLeft (8).withTrimmedRight (showAllButton.getWidth() + 16);

    return getLocalBounds().reduced (margin).withTrimmedBottom (buttonHeight + 12);
}

void DeviceView::Notice::resized()
{
    if (kind == Kind::filtered)
        showAllButton.setBounds (getWidth() - 88, 3, 80, bannerHeight - 6);

    if (kind == Kind::searching || kind == Kind::discoveryOff)
    {
        // The button sits under the words, wherever they end.
        const auto area = textArea();
        const auto wordsHeight = (int) std::ceil (layOutWords ((float) area.getWidth()).getHeight());
        addDeviceButton.setBounds (area.getX(), area.getY() + juce::jmin (wordsHeight, area.getHeight()) + 12, 120, buttonHeight);
    }
}

void DeviceView::Notice::paint (juce::Graphics& g)
{
    if (kind == Kind::filtered)
    {
        g.fillAll (RemoteColours::paleGrey);
        g.setColour (RemoteColours::lightGrey);
        g.fillRect (0, getHeight() - 1, getWidth(), 1);
        g.setColour (RemoteColours::navy);
        g.setFont (juce::Font (15.0f));
        g.drawText (getText(), textArea(), juce::Justification::centredLeft, true);
        return;
    }

    g.fillAll (juce::Colours::white);

    const auto area = textArea();
    const auto layout = layOutWords ((float) area.getWidth());
    layout.draw (g, area.toFloat().withHeight (juce::jmin ((float) area.getHeight(), layout.getHeight())));
}

juce::TextLayout DeviceView::Notice::layOutWords (float width) const
{
    // The first paragraph says what is going on, the rest what to do about it.
    const auto text = getText();
    const auto firstBreak = text.indexOf ("\n\n");

    juce::AttributedString words;
    words.append (text.substring (0, firstBreak), juce::Font (18.0f, juce::Font::bold), RemoteColours::navy);
    words.append (text.substring (firstBreak), juce::Font (15.0f), RemoteColours::slate);
    words.setWordWrap (juce::AttributedString::byWord);

    juce::TextLayout layout;
    layout.createLayout (words, juce::jmax (1.0f, width));
    return layout;
}

void DeviceView::Notice::buttonClicked (juce::Button* button)
{
    if (button == &showAllButton && onShowAll != nullptr)
        onShowAll();
    else if (button == &addDeviceButton && onAddDevice != nullptr)
        onAddDevice();
}
