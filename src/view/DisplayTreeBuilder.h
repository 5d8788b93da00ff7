#pragma once

#include "registry/JuceCore.h"

#include <functional>
#include <unordered_set>

class GroupComparator;
class SortTerm;
class SortTerms;

/** Fills the display tree from the registry tree by the sort terms: group nodes for the
    enabled values of each grouping term, copies of the matching device nodes below the
    deepest groups, and no group left without devices.

    Group nodes are typed by their value text and carry Property (the term's filter type) and
    Value (the value text); a device without the property belongs to the "N/A" group.
*/
class DisplayTreeBuilder
{
public:
    /** Whether the registry holds a device object for a MAC text. */
    using ConnectedTest = std::function<bool (const juce::String& macAddress)>;

    DisplayTreeBuilder (const juce::ValueTree& registryTree, SortTerms& terms,
                        GroupComparator& comparator, ConnectedTest isConnected);

    /** Empties the display root and refills it (its own properties are the caller's).

        The new content is assembled off the tree and then moved in, so listeners of the
        display tree hear one addition per top-level node rather than one per node.
        Devices that were selected keep NodeSelected_RO on their new copies.
    */
    void rebuild (juce::ValueTree& displayRoot);

    /** Appends a group per enabled, non-empty value of term below node, and the groups of
        the following terms below each, sorted. A term of "All" passes on to the next term.
    */
    void buildGroups (juce::ValueTree& node, SortTerm* term);

    /** Appends to every leaf below node (node itself when no term groups) a copy of each
        registry device that matches the leaf's groups, in registry order, after setting the
        registry node's Online_RO to whether its device object exists. Leaves are the groups
        of the last grouping term, so when every value of a term is switched off no device
        is shown.
    */
    void populateGroups (juce::ValueTree& node);

    /** Removes, depth first, every group that is left without children. Device copies are
        never removed, whatever properties a device reports.
    */
    void pruneEmptyGroups (juce::ValueTree& node);

private:
    struct GroupIndex;

    juce::ValueTree registryTree;
    SortTerms& terms;
    GroupComparator& comparator;
    ConnectedTest isConnected;
    std::unordered_set<juce::String> selectedDevices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayTreeBuilder)
};
