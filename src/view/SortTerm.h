#pragma once

#include "base/JuceCore.h"

class SortTerms;

/** One level of grouping of the display tree: the property it groups by (its filter type, or
    "All" for no grouping) and one filter entry per value found for that property.

    The term's state is a ValueTree of type "SortTerm" with the properties Enabled (the index)
    and FilterType; its children are the entries, typed "Filter_" + a number, each with
    Enabled (devices with this value are shown) and Name (the value, or "N/A" for devices
    without a value).
*/
class SortTerm
{
public:
    SortTerm (SortTerms& owner, int index);

    /** The terms this one belongs to. */
    SortTerms& getOwner() const noexcept { return owner; }

    static inline const juce::Identifier treeType { "SortTerm" };

    /** A fresh term tree that does not group. */
    static juce::ValueTree createEmptyTree (int index);

    int getIndex() const noexcept { return index; }

    juce::ValueTree getTree() const { return tree; }

    /** Replaces the term's state (an invalid tree gives a fresh "All" term), then reconciles
        it with the devices.
    */
    void setTree (const juce::ValueTree& newTree);

    /** The property this term groups by, or "All". */
    juce::Identifier getFilterType() const;

    /** True unless the filter type is "All". */
    bool isGrouping() const;

    int getNumEntries() const { return tree.getNumChildren(); }
    juce::ValueTree getEntry (int entryIndex) const { return tree.getChild (entryIndex); }

    /** Groups by a property: one enabled entry per distinct value of the registry's devices,
        plus "N/A" when some device lacks it. A name that is not groupable clears the term.
        With notify, the later terms are reset and the listeners told. The file is saved.
    */
    void setFilterType (const juce::Identifier& type, bool notify);

    /** Shows or hides the devices of every value at once; later terms are reset, listeners
        told, as for one value.
    */
    void setAllFiltersEnabled (bool shouldBeEnabled);

    /** Shows or hides the devices of one value; later terms are reset, listeners told. */
    void setFilterEnabled (int entryIndex, bool shouldBeEnabled);

    /** True when the device has a value to be grouped by under the property: it has the
        property and its text is not empty. Devices without one belong to the "N/A" group,
        since a group without a name could be neither shown nor switched by the user.
    */
    static bool hasGroupValue (const juce::ValueTree& device, const juce::Identifier& property);

    /** Removes every entry and stops grouping. */
    void clear (bool notify);

    /** Brings a loaded term up to date with the registry: new values are added enabled,
        vanished ones dropped, surviving ones keep their Enabled flags.
    */
    void reconcile();

private:
    juce::ValueTree makeEntry (int number, const juce::String& name, bool enabled) const;
    bool hasEntryNamed (const juce::String& name) const;
    void sortEntries();

    SortTerms& owner;
    const int index;
    juce::ValueTree tree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SortTerm)
};
