#include "view/DisplayTreeBuilder.h"

#include "registry/DeviceIds.h"
#include "view/GroupComparator.h"
#include "view/SortTerms.h"

#include <unordered_map>

using namespace DeviceIds;

//==============================================================================
/** One grouping term: the property and the values whose devices are shown. */
struct DisplayTreeBuilder::Level
{
    juce::Identifier property;
    juce::String propertyText;
    std::unordered_set<juce::String> shownValues;
};

/** A group node made during a rebuild and its subgroups by value, so that each device finds
    its place in one walk down instead of every group testing every device.
*/
struct DisplayTreeBuilder::Group
{
    explicit Group (const juce::ValueTree& n) : node (n) {}

    Group& subgroup (const Level& level, const juce::String& value)
    {
        auto& slot = subgroups[value];

        if (slot == nullptr)
        {
            juce::ValueTree group { juce::Identifier (value) };
            group.setProperty (Property, level.propertyText, nullptr);
            group.setProperty (Value, value, nullptr);
            node.appendChild (group, nullptr);
            slot = std::make_unique<Group> (group);
        }

        return *slot;
    }

    juce::ValueTree node;
    std::unordered_map<juce::String, std::unique_ptr<Group>> subgroups;
};

//==============================================================================
DisplayTreeBuilder::DisplayTreeBuilder (const juce::ValueTree& registry, SortTerms& t,
                                        GroupComparator& c, ConnectedTest connected, ShownTest shown)
    : registryTree (registry), terms (t), comparator (c), isConnected (std::move (connected)), passes (std::move (shown))
{
}

DisplayTreeBuilder::~DisplayTreeBuilder() = default;

void DisplayTreeBuilder::rebuild (juce::ValueTree& displayRoot)
{
    selectedDevices.clear();

    std::function<void (const juce::ValueTree&)> collectSelection = [&] (const juce::ValueTree& node) {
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
    buildGroups (&terms.getTerm (0));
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
void DisplayTreeBuilder::buildGroups (SortTerm* term)
{
    levels.clear();

    for (; term != nullptr; term = terms.nextTerm (*term))
    {
        if (! term->isGrouping())
            continue;

        Level level;
        level.property = term->getFilterType();
        level.propertyText = level.property.toString();

        for (int i = 0; i < term->getNumEntries(); ++i)
        {
            const auto entry = term->getEntry (i);
            const auto name = entry[Name].toString();

            if ((bool) entry[Enabled] && name.isNotEmpty())
                level.shownValues.insert (name);
        }

        levels.push_back (std::move (level));
    }
}

void DisplayTreeBuilder::populateGroups (juce::ValueTree& node)
{
    Group top (node);

    for (auto device : registryTree)
    {
        if (passes != nullptr && ! passes (device))
            continue;

        auto* group = &top;

        for (const auto& level : levels)
        {
            const auto value = SortTerm::hasGroupValue (device, level.property) ? device[level.property].toString()
                                                                                : notAvailableText;

            if (level.shownValues.count (value) == 0)
            {
                group = nullptr;
                break;
            }

            group = &group->subgroup (level, value);
        }

        if (group == nullptr)
            continue;

        const auto mac = device[MacAddress].toString();
        device.setProperty (Online_RO, isConnected (mac), nullptr);

        auto copy = device.createCopy();

        if (selectedDevices.count (mac) != 0)
            copy.setProperty (NodeSelected_RO, true, nullptr);

        group->node.appendChild (copy, nullptr);
    }

    sortGroups (node, 0);
}

void DisplayTreeBuilder::sortGroups (juce::ValueTree& node, int depth)
{
    // Below the last level are the device copies, which keep registry order.
    if (depth >= (int) levels.size())
        return;

    comparator.sortChildren (node);

    for (auto child : node)
        sortGroups (child, depth + 1);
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
