#pragma once

#include "view/DeviceView.h"

/** The keys of the device tree beyond the tree's own: Return opens the editors of the
    selected devices. On a group row Return is left to the tree, which opens or closes it.
*/
class DeviceView::RowKeys : public juce::KeyListener
{
public:
    explicit RowKeys (Editor& owner);

    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

private:
    Editor& owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RowKeys)
};
