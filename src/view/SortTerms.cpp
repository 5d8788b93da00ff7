#include "view/SortTerms.h"

#include "registry/DeviceIds.h"
#include "registry/NodeHelpers.h"
#include "registry/TreeFiles.h"

#include <functional>
#include <set>

using namespace DeviceIds;

//==============================================================================
SortTerms::SortTerms (UserDialogs& d)
    : dialogs (d)
{
    for (int i = 0; i < numTerms; ++i)
        terms[(size_t) i] = std::make_unique<SortTerm> (*this, i);
}

SortTerms::~SortTerms() = default;

//==============================================================================
void SortTerms::setDeviceTree (const juce::ValueTree& tree)
{
    registryTree = tree;
    collectPropertyNames();

    if (! loadTerms())
        for (auto& term : terms)
            term->clear (false);

    save();
    notifyListeners (0);
}

void SortTerms::collectPropertyNames()
{
    // Only devices online at this moment offer their property names for grouping.
    std::set<juce::String> names;

    std::function<void (const juce::ValueTree&)> visit = [&] (const juce::ValueTree& node) {
        if ((bool) node[Online_RO])
            for (int i = 0; i < node.getNumProperties(); ++i)
                if (const auto name = node.getPropertyName (i); isUserProperty (name) && name != LastSeen)
                    names.insert (name.toString());

        for (const auto& child : node)
            visit (child);
    };

    if (registryTree.isValid())
        visit (registryTree);

    propertyNames.clearQuick();

    for (const auto& name : names)
        propertyNames.add (juce::Identifier (name));
}

bool SortTerms::loadTerms()
{
    juce::ValueTree loaded;

    if (! TreeFiles::loadTreeFromFile (sortTreeFile, loaded) || ! loaded.hasType (rootType))
        return false;

    std::array<juce::ValueTree, numTerms> trees;

    for (int i = 0; i < numTerms; ++i)
        if (auto child = loaded.getChild (i); child.hasType (SortTerm::treeType))
            trees[(size_t) i] = child;

    loaded.removeAllChildren (nullptr);

    // A missing or foreign child gives that term a fresh tree (see SortTerm::setTree).
    for (int i = 0; i < numTerms; ++i)
        terms[(size_t) i]->setTree (trees[(size_t) i]);

    return true;
}

void SortTerms::save()
{
    juce::ValueTree root (rootType);

    for (auto& term : terms)
        root.appendChild (term->getTree(), nullptr);

    TreeFiles::saveTreeToFile (sortTreeFile, root, dialogs);

    // The term trees must be free again for the next save.
    root.removeAllChildren (nullptr);
}

void SortTerms::showAllValues()
{
    // Not through termChanged: that would stop the later terms grouping.
    for (auto& term : terms)
        for (int i = 0; i < term->getNumEntries(); ++i)
            term->getEntry (i).setProperty (Enabled, true, nullptr);

    save();
    notifyListeners (0);
}

//==============================================================================
juce::Array<juce::Identifier> SortTerms::availableTypes (int termIndex) const
{
    auto result = propertyNames;

    for (int j = termIndex - 1; j >= 0; --j)
    {
        const auto& earlier = getTerm (j);

        if (! earlier.isGrouping())
            return {};

        result.removeFirstMatchingValue (earlier.getFilterType());
    }

    return result;
}

SortTerm* SortTerms::nextTerm (const SortTerm& term)
{
    const auto next = term.getIndex() + 1;
    return next < numTerms ? terms[(size_t) next].get() : nullptr;
}

bool SortTerms::usesType (const juce::Identifier& property) const
{
    if (property.toString() == allText)
        return false;

    for (auto& term : terms)
        if (term->getFilterType() == property)
            return true;

    return false;
}

void SortTerms::refreshType (const juce::Identifier& property)
{
    for (auto& term : terms)
        if (term->getFilterType() == property)
            term->setFilterType (property, true);
}

//==============================================================================
void SortTerms::addListener (Listener* listener)
{
    listeners.addIfNotAlreadyThere (listener);
}

void SortTerms::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

void SortTerms::termChanged (int termIndex)
{
    for (int i = termIndex + 1; i < numTerms; ++i)
        terms[(size_t) i]->clear (false);

    notifyListeners (termIndex);
}

void SortTerms::notifyListeners (int termIndex)
{
    auto& term = getTerm (termIndex);

    // The last added first; a listener may remove itself from inside its callback.
    for (int i = listeners.size(); --i >= 0;)
        if (auto* l = listeners[i])
            l->sortTermChanged (termIndex, term);
}
