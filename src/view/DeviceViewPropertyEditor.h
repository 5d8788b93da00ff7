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

        With a reason to show them read-only (the node's own, see whyReadOnly, unless one is
        given) every row is greyed out, carries the reason as its tooltip, and the reason
        heads the rows.
    */
    void showProperties (const juce::ValueTree& node, const juce::String& readOnlyReason = {});

    /** Why a node's properties cannot be changed now (an offline device, or one whose
        firmware is being updated), or empty text: an edit would never reach the device.
    */
    static juce::String whyReadOnly (const juce::ValueTree& node);

    /** The property names showProperties makes rows for, in row order. */
    static juce::Array<juce::Identifier> orderedNames (const juce::ValueTree& node);

    /** The tree that stands for several selected devices at once. */
    juce::ValueTree getMergedTree() const { return mergedTree; }

    void paint (juce::Graphics&) override;

private:
    juce::ValueTree mergedTree { "MergedPropertyTree" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PropertyEditor)
};
