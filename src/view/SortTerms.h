#pragma once

#include "view/SortTerm.h"

#include <array>
#include <memory>

class UserDialogs;

/** The three sort terms that group and filter the display tree, and their file
    "/ZVK Remote/SortTree.xml". Owned by the device display.
*/
class SortTerms
{
public:
    /** Told after a term changed. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void sortTermChanged (int termIndex, SortTerm& term) { juce::ignoreUnused (termIndex, term); }
    };

    static constexpr int numTerms = 3;
    static inline const juce::String sortTreeFile { "/ZVK Remote/SortTree.xml" };
    static inline const juce::Identifier rootType { "AllSortTerms" };

    /** dialogs shows the box of a failed save. */
    explicit SortTerms (UserDialogs& dialogs);
    ~SortTerms();

    /** Keeps the registry tree, collects the groupable names from its online devices, reads
        the file and reconciles it with the devices (or starts three "All" terms), saves, and
        tells the listeners that term 0 changed.
    */
    void setDeviceTree (const juce::ValueTree& registryTree);

    juce::ValueTree getDeviceTree() const { return registryTree; }

    /** Every groupable property name, in code-point order. */
    const juce::Array<juce::Identifier>& getPropertyNames() const { return propertyNames; }

    /** The names term termIndex may group by: none if an earlier term does not group,
        otherwise every name that no earlier term uses.
    */
    juce::Array<juce::Identifier> availableTypes (int termIndex) const;

    SortTerm& getTerm (int termIndex) { return *terms[(size_t) termIndex]; }
    const SortTerm& getTerm (int termIndex) const { return *terms[(size_t) termIndex]; }

    /** The term after the given one, or null after the last. */
    SortTerm* nextTerm (const SortTerm& term);

    /** True when some term groups by the property. */
    bool usesType (const juce::Identifier& property) const;

    /** Regroups every term that groups by the property from the current values. */
    void refreshType (const juce::Identifier& property);

    /** Switches every value of every term on, keeping what each term groups by, so that every
        known device is shown; saves, then tells the listeners that term 0 changed.
    */
    void showAllValues();

    /** Writes the file. */
    void save();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** After term termIndex changed: every later term stops grouping, then the listeners
        are told, the last added first.
    */
    void termChanged (int termIndex);

private:
    void collectPropertyNames();
    bool loadTerms();
    void notifyListeners (int termIndex);

    UserDialogs& dialogs;
    juce::Array<juce::Identifier> propertyNames;
    std::array<std::unique_ptr<SortTerm>, numTerms> terms;
    juce::ValueTree registryTree;
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SortTerms)
};
