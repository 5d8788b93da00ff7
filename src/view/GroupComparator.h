#pragma once

#include "base/JuceCore.h"

/** The one ordering of group nodes, filter entries and everything else the grouping sorts.

    Nodes are compared by the text of their types: "N/A" sorts after any other text; any other
    two texts compare character by character by code point, so upper case comes before lower
    case ("Studio B" before "Studio b", "Zone" before "annex"), except that runs of digits
    compare by their numbers ("Mon 2" before "Mon 11"). Texts equal but for leading zeros
    fall back to code-point order. Use it with a stable sort.
*/
class GroupComparator
{
public:
    GroupComparator() = default;

    /** Negative, zero or positive, as ValueTree::sort expects. */
    int compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const;

    /** The same ordering on plain texts. */
    static int compareTexts (const juce::String& first, const juce::String& second);

    /** Sorts the children of a node, keeping equal ones in their order. */
    void sortChildren (juce::ValueTree& node);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GroupComparator)
};
