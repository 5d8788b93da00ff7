#pragma once

#include "view/DeviceView.h"

#include <functional>

/** What the tree area says when its rows alone would mislead: with no device known, that the
    program is searching (or that discovery is off) and how to add a device by hand; with
    devices hidden by the grouping's filters, how many are shown, with one click to show all.
*/
class DeviceView::Notice : public juce::Component,
                           private juce::Button::Listener
{
public:
    enum class Kind
    {
        none,   // every known device is shown
        searching,   // no device known, discovery on
        discoveryOff,   // no device known, discovery off
        filtered   // the filters hide some devices
    };

    Notice();
    ~Notice() override;

    /** Counts the devices of the registry tree and those the display tree shows, and takes
        the kind of notice that fits.
    */
    void update (const juce::ValueTree& registryTree, const juce::ValueTree& displayTree, bool discoveryOn);

    Kind getKind() const noexcept { return kind; }
    int getNumShown() const noexcept { return numShown; }
    int getNumKnown() const noexcept { return numKnown; }

    /** The words shown, for the kind and counts. */
    juce::String getText() const;

    /** Places the notice in the tree area and returns what is left for the tree: a strip on
        top for the filter count, the whole area for an empty window, nothing otherwise.
    */
    juce::Rectangle<int> layOut (juce::Rectangle<int> treeArea);

    /** Called by "Show all" and "Add Device". */
    std::function<void()> onShowAll, onAddDevice;

    juce::TextButton& getShowAllButton() noexcept { return showAllButton; }
    juce::TextButton& getAddDeviceButton() noexcept { return addDeviceButton; }

    static constexpr int bannerHeight = 26;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Device nodes anywhere below node. */
    static int countDevices (const juce::ValueTree& node);

private:
    void buttonClicked (juce::Button*) override;
    juce::Rectangle<int> textArea() const;
    juce::TextLayout layOutWords (float width) const;

    Kind kind = Kind::none;
    int numShown = 0, numKnown = 0;
    juce::TextButton showAllButton { "Show all" }, addDeviceButton { "Add Device..." };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Notice)
};
