#pragma once

#include "base/JuceCore.h"

#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

class GroupComparator;
class SortTerm;
class SortTerms;

/** Fills the display tree from the registry tree by the sort terms: a level of groups per
    grouping term, one group per enabled value, and below the groups of the last level the
    copies of the devices whose values match, in registry order. A device whose value of a
    grouped property is switched off (or has no entry) is not shown.

    Group nodes are typed by their value text and carry Property (the term's filter type) and
    Value (the value text); a device without the property, with an empty value or with the
    text "N/A" belongs to the "N/A" group. Groups are ordered by GroupComparator, so "N/A" comes last.
*/
class DisplayTreeBuilder
{
public:
    /** Whether the registry holds a device object for a MAC text. */
    using ConnectedTest = std::function<bool (const juce::String& macAddress)>;

    /** Whether a registry device passes a filter of the view's own (the search box). */
    using ShownTest = std::function<bool (const juce::ValueTree& device)>;

    DisplayTreeBuilder (const juce::ValueTree& registryTree, SortTerms& terms,
                        GroupComparator& comparator, ConnectedTest isConnected, ShownTest passes = {});
    ~DisplayTreeBuilder();

    /** Empties the display root and refills it (its own properties are the caller's).

        The new content is assembled off the tree and then moved in, so listeners of the
        display tree hear one addition per top-level node rather than one per node.
        Devices that were selected keep NodeSelected_RO on their new copies.
    */
    void rebuild (juce::ValueTree& displayRoot);

    /** Collects the grouping levels from term on: for each term that groups, its property and
        its enabled, non-empty values; terms of "All" add no level.
    */
    void buildGroups (SortTerm* term);

    /** Appends below node a copy of every registry device that passes the levels, inside its
        chain of groups, which is made when its first device arrives; then sorts the groups.
        Before a device is copied, its registry node's Online_RO is set to whether its device
        object exists.
    */
    void populateGroups (juce::ValueTree& node);

    /** Removes, depth first, every group left without children. Groups are only made for
        devices, so this finds nothing unless node held groups before; device copies are
        never removed, whatever properties a device reports.
    */
    void pruneEmptyGroups (juce::ValueTree& node);

private:
    struct Level;
    struct Group;

    void sortGroups (juce::ValueTree& node, int depth);

    juce::ValueTree registryTree;
    SortTerms& terms;
    GroupComparator& comparator;
    ConnectedTest isConnected;
    ShownTest passes;
    std::vector<Level> levels;
    std::unordered_set<juce::String> selectedDevices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayTreeBuilder)
};
