#include "view/SortTerm.h"

#include "registry/DeviceIds.h"
#include "view/GroupComparator.h"
#include "view/SortTerms.h"

#include <optional>
#include <set>
#include <unordered_set>

using namespace DeviceIds;

//==============================================================================
SortTerm::SortTerm (SortTerms& o, int i)
    : owner (o), index (i), tree (createEmptyTree (i))
{
}

juce::ValueTree SortTerm::createEmptyTree (int termIndex)
{
    juce::ValueTree t (treeType);
    t.setProperty (Enabled, termIndex, nullptr);
    t.setProperty (FilterType, allText, nullptr);
    return t;
}

void SortTerm::setTree (const juce::ValueTree& newTree)
{
    // A term without a tree could never group again, so it starts afresh instead.
    if (! newTree.isValid())
        tree = createEmptyTree (index);
    else if (newTree.getParent().isValid())
        tree = newTree.createCopy();   // the file writes the term trees as children of its own root
    else
        tree = newTree;

    reconcile();
}

juce::Identifier SortTerm::getFilterType() const
{
    const auto text = tree[FilterType].toString();
    return text.isEmpty() ? juce::Identifier (allText) : juce::Identifier (text);
}

bool SortTerm::isGrouping() const
{
    return getFilterType().toString() != allText;
}

juce::ValueTree SortTerm::makeEntry (int number, const juce::String& name, bool enabled) const
{
    juce::ValueTree entry (juce::Identifier (Filter_.toString() + juce::String (number)));
    entry.setProperty (Enabled, enabled, nullptr);
    entry.setProperty (Name, name, nullptr);
    return entry;
}

bool SortTerm::hasEntryNamed (const juce::String& name) const
{
    for (const auto& entry : tree)
        if (entry.hasProperty (Name) && entry[Name].toString() == name)
            return true;

    return false;
}

void SortTerm::sortEntries()
{
    // The user reads the values, so they are listed by value ("Mon 2" before "Mon 11", "N/A"
    // last), whatever the numbers in the entries' types.
    struct ByValue
    {
        int compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const
        {
            return GroupComparator::compareTexts (first[Name].toString(), second[Name].toString());
        }
    };

    ByValue byValue;

    if (tree.getNumChildren() > 1)
        tree.sort (byValue, nullptr, true);
}

bool SortTerm::hasGroupValue (const juce::ValueTree& device, const juce::Identifier& property)
{
    return device.hasProperty (property) && device[property].toString().isNotEmpty();
}

//==============================================================================
void SortTerm::clear (bool notify)
{
    tree.removeAllChildren (nullptr);
    tree.setProperty (FilterType, allText, nullptr);

    if (notify)
        owner.termChanged (index);
}

void SortTerm::setFilterType (const juce::Identifier& type, bool notify)
{
    clear (false);

    if (owner.getPropertyNames().contains (type))
    {
        tree.setProperty (FilterType, type.toString(), nullptr);

        const auto registry = owner.getDeviceTree();

        if (registry.isValid() && type.toString() != allText)
        {
            std::unordered_set<juce::String> seen;
            bool missing = false;

            for (int i = 0; i < registry.getNumChildren(); ++i)
            {
                const auto device = registry.getChild (i);

                if (hasGroupValue (device, type))
                {
                    const auto text = device[type].toString();

                    if (seen.insert (text).second)
                        tree.appendChild (makeEntry (i, text, true), nullptr);
                }
                else
                {
                    missing = true;
                }
            }

            // A device whose value is the text "N/A" already made that entry; a second one
            // would show the same devices twice.
            if (missing && seen.count (notAvailableText) == 0)
                tree.appendChild (makeEntry (tree.getNumChildren(), notAvailableText, true), nullptr);
        }
    }

    sortEntries();

    if (notify)
        owner.termChanged (index);

    owner.save();
}

void SortTerm::setFilterEnabled (int entryIndex, bool shouldBeEnabled)
{
    auto entry = tree.getChild (entryIndex);

    if (! entry.isValid())
        return;

    entry.setProperty (Enabled, shouldBeEnabled, nullptr);

    // Saved after the later terms were reset, so the file matches what is shown.
    owner.termChanged (index);
    owner.save();
}

void SortTerm::setAllFiltersEnabled (bool shouldBeEnabled)
{
    if (tree.getNumChildren() == 0)
        return;

    for (auto entry : tree)
        entry.setProperty (Enabled, shouldBeEnabled, nullptr);

    owner.termChanged (index);
    owner.save();
}

//==============================================================================
void SortTerm::reconcile()
{
    const auto registry = owner.getDeviceTree();

    if (! registry.isValid() || ! isGrouping())
        return;

    const auto type = getFilterType();

    std::set<juce::String> values;   // String's operator< goes by code point
    bool missing = false;

    for (const auto& device : registry)
    {
        if (hasGroupValue (device, type))
            values.insert (device[type].toString());
        else
            missing = true;
    }

    std::unordered_set<juce::String> names;

    for (const auto& entry : tree)
        if (entry.hasProperty (Name))
            names.insert (entry[Name].toString());

    int appended = 0;

    for (const auto& value : values)
        if (names.count (value) == 0)
            tree.appendChild (makeEntry (appended++, value, true), nullptr);

    // Dropped entries hand their flag on to a new "N/A" entry; an "N/A" entry that is
    // re-created because values are still missing keeps its own flag first.
    bool droppedFlag = true;
    std::optional<bool> notAvailableFlag;

    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        const auto entry = tree.getChild (i);

        if (! entry.hasProperty (Name))
            continue;

        const auto name = entry[Name].toString();

        if (values.count (name) != 0)
            continue;

        const bool wasEnabled = entry[Enabled];
        tree.removeChild (i, nullptr);

        if (name == notAvailableText)
        {
            if (missing)
                notAvailableFlag = wasEnabled;
        }
        else
        {
            droppedFlag = wasEnabled;
        }
    }

    if (missing && ! hasEntryNamed (notAvailableText))
        tree.appendChild (makeEntry (tree.getNumChildren(), notAvailableText,
                                     notAvailableFlag.value_or (droppedFlag)),
                          nullptr);

    sortEntries();
}
