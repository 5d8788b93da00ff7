#pragma once

#include "view/DeviceView.h"

/** The panel below the device tree: one row per user property of the selected node, bound
    to the node's value. Only the names devices declared editable can be changed.

    With several devices of one kind selected it shows the merged tree instead: their
    editable properties, "------" where they disagree.
*/
class DeviceView::PropertyEditor : public juce::PropertyPanel
{
public:
    PropertyEditor();
    ~PropertyEditor() override;

    /** Replaces the rows by those of node: editable names first, then the others, each
        group in code-point order; no "_RO" property.
    */
    void showProperties (const juce::ValueTree& node);

    /** The property names showProperties makes rows for, in row order. */
    static juce::Array<juce::Identifier> orderedNames (const juce::ValueTree& node);

    /** The tree that stands for several selected devices at once. */
    juce::ValueTree getMergedTree() const { return mergedTree; }

    void paint (juce::Graphics&) override;

private:
    juce::ValueTree mergedTree { "MergedPropertyTree" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PropertyEditor)
};
