#pragma once

#include "registry/DeviceTree.h"
#include "view/GroupComparator.h"
#include "view/SortTerms.h"

#include <unordered_map>

class UserDialogs;

/** What the device list shows: the display tree, grouped and filtered by the sort terms, made
    from the registry tree and kept in step with it.

    The display tree holds a copy of each shown device node inside its groups. A change of a
    registry node is copied onto its shown copy at once; new or forgotten devices and changed
    sort terms rebuild the tree. The view writes only on the copies: each write is handed to
    the registry (DeviceTree::takeEdit), which takes it into its own node and acts on it.
    Selection and alarm texts (NodeSelected_RO, DeviceAlarms_RO) live on the copies alone.
*/
class DeviceDisplay : private DeviceTree::Listener,
                      private juce::ValueTree::Listener,
                      private SortTerms::Listener,
                      private juce::Timer,
                      private juce::AsyncUpdater
{
public:
    /** Told at the end of every rebuild of the display tree. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void deviceTreeRebuilt() {}
    };

    /** Changes in a burst rebuild the display tree at most once in this time. */
    static constexpr int rebuildIntervalMs = 50;

    DeviceDisplay (DeviceTree& registry, UserDialogs& dialogs);
    ~DeviceDisplay() override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    juce::ValueTree getDisplayTree() const { return displayTree; }
    SortTerms& getSortTerms() { return sortTerms; }

    /** The shown copy of a device's node, or an invalid tree when it is not shown. */
    juce::ValueTree findDisplayNode (const juce::String& macAddress) const;

    /** Remakes the display tree from the registry tree now. */
    void rebuildDisplayTree();

    /** Shows only the devices whose name, address or MAC text holds every word of text (in
        any case); an empty text shows every device the sort terms let through.
    */
    void setSearchText (const juce::String& text);
    juce::String getSearchText() const { return searchText; }

    /** True for a registry device node that the search text lets through. */
    bool matchesSearch (const juce::ValueTree& device) const;

    /** True while a rebuild waits for the rest of rebuildIntervalMs. */
    bool isRebuildPending() const noexcept { return isTimerRunning(); }

private:
    void devicesFiled() override;
    void devicesCleared() override;
    void devicesRemoved() override;
    void alarmsChanged (const W9Device& device) override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void sortTermChanged (int termIndex, SortTerm& term) override;
    void timerCallback() override;
    void handleAsyncUpdate() override;

    /** A rebuild now, or once rebuildIntervalMs have passed since the last one. */
    void requestRebuild();

    /** Copies a registry node's changed property onto its shown copy. */
    void follow (const juce::ValueTree& registryNode, const juce::Identifier& property);

    /** A grouping term must follow a new value of the property it groups by. */
    void regroupIfUsed (const juce::Identifier& property);

    bool isDisplayNode (const juce::ValueTree& tree) const;

    DeviceTree& registry;
    juce::WeakReference<DeviceTree> registryAlive;
    juce::ValueTree registryTree;
    juce::ValueTree displayTree { DeviceIds::Devices };
    SortTerms sortTerms;
    GroupComparator groupComparator;
    juce::Array<Listener*> listeners;

    /** The shown copies by MAC text, as the last rebuild made them. */
    std::unordered_map<juce::String, juce::ValueTree> shownNodes;

    juce::String searchText;
    juce::StringArray searchWords;   // in lower case

    double lastRebuildMs = 0;
    bool listeningToDisplayTree = false;
    bool following = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceDisplay)
};
