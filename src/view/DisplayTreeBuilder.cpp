#include "view/DisplayTreeBuilder.h"

#include "registry/DeviceIds.h"
#include "view/GroupComparator.h"
#include "view/SortTerms.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using namespace DeviceIds;

//==============================================================================
/** The groups below a node, found by value text, so that each device finds its leaf in one
    walk down instead of every leaf testing every device.
*/
struct DisplayTreeBuilder::GroupIndex
{
    /** levels: how many grouping levels lie below node; the leaves are the nodes at which
        none is left.
    */
    GroupIndex (const juce::ValueTree& n, int levels) : node (n), isLeaf (levels == 0)
    {
        if (isLeaf)
            return;

        for (const auto& child : node)
        {
            if (property.isNull())
                property = juce::Identifier (child[Property].toString());

            groups.emplace (child[Value].toString(), std::make_unique<GroupIndex> (child, levels - 1));
        }
    }

    /** The leaf a device belongs in, or null when one of its values is filtered out. */
    GroupIndex* findLeaf (const juce::ValueTree& device)
    {
        auto* index = this;

        while (! index->isLeaf)
        {
            if (index->groups.empty())
                return nullptr;

            const auto& p = index->property;
            const auto text = device.hasProperty (p) ? device[p].toString() : notAvailableText;
            const auto found = index->groups.find (text);

            if (found == index->groups.end())
                return nullptr;

            index = found->second.get();
        }

        return index;
    }

    juce::ValueTree node;
    const bool isLeaf;
    juce::Identifier property;
    std::unordered_map<juce::String, std::unique_ptr<GroupIndex>> groups;
};

//==============================================================================
DisplayTreeBuilder::DisplayTreeBuilder (const juce::ValueTree& registry, SortTerms& t,
                                        GroupComparator& c, ConnectedTest connected)
    : registryTree (registry), terms (t), comparator (c), isConnected (std::move (connected))
{
}

void DisplayTreeBuilder::rebuild (juce::ValueTree& displayRoot)
{
    selectedDevices.clear();

    std::function<void (const juce::ValueTree&)> collectSelection = [&] (const juce::ValueTree& node)
    {
        for (const auto& child : node)
        {
            if (child.hasProperty (MacAddress) && (bool) child[NodeSelected_RO])
                selectedDevices.insert (child[MacAddress].toString());

            collectSelection (child);
        }
    };

    collectSelection (displayRoot);
    displayRoot.removeAllChildren (nullptr);

    juce::ValueTree staging (displayRoot.getType());
    buildGroups (staging, &terms.getTerm (0));
    populateGroups (staging);
    pruneEmptyGroups (staging);

    juce::Array<juce::ValueTree> built;

    for (const auto& child : staging)
        built.add (child);

    staging.removeAllChildren (nullptr);

    for (const auto& child : built)
        displayRoot.appendChild (child, nullptr);
}

//==============================================================================
void DisplayTreeBuilder::buildGroups (juce::ValueTree& node, SortTerm* term)
{
    if (term == nullptr)
        return;

    if (! term->isGrouping())
    {
        buildGroups (node, terms.nextTerm (*term));
        return;
    }

    const auto filterType = term->getFilterType().toString();

    // Two entries of one name (a hand-edited file) would show the same devices twice.
    std::unordered_set<juce::String> made;

    for (int i = 0; i < term->getNumEntries(); ++i)
    {
        const auto entry = term->getEntry (i);
        const auto name = entry[Name].toString();

        if (! (bool) entry[Enabled] || name.isEmpty() || ! made.insert (name).second)
            continue;

        juce::ValueTree group { juce::Identifier (name) };
        group.setProperty (Property, filterType, nullptr);
        group.setProperty (Value, name, nullptr);
        node.appendChild (group, nullptr);

        buildGroups (group, terms.nextTerm (*term));
    }

    comparator.sortChildren (node);
}

void DisplayTreeBuilder::populateGroups (juce::ValueTree& node)
{
    // A group whose next term has every value switched off is not a leaf: its devices are
    // all filtered out, rather than shown ungrouped.
    int levels = 0;

    for (int i = 0; i < SortTerms::numTerms; ++i)
        levels += terms.getTerm (i).isGrouping() ? 1 : 0;

    GroupIndex index (node, levels);

    for (auto device : registryTree)
    {
        auto* leaf = index.findLeaf (device);

        if (leaf == nullptr)
            continue;

        const auto mac = device[MacAddress].toString();
        device.setProperty (Online_RO, isConnected (mac), nullptr);

        auto copy = device.createCopy();

        if (selectedDevices.count (mac) != 0)
            copy.setProperty (NodeSelected_RO, true, nullptr);

        leaf->node.appendChild (copy, nullptr);
    }
}

void DisplayTreeBuilder::pruneEmptyGroups (juce::ValueTree& node)
{
    for (int i = node.getNumChildren(); --i >= 0;)
    {
        auto child = node.getChild (i);

        if (child.hasProperty (MacAddress))
            continue;

        pruneEmptyGroups (child);

        if (child.hasProperty (Property) && child.getNumChildren() == 0)
            node.removeChild (i, nullptr);
    }
}
