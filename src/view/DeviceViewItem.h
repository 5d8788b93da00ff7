#pragma once

#include "view/DeviceView.h"

/** One row of the device tree: a group, the root, or a device with its state drawn in.

    Every write the row makes goes to its display-tree node; the registry mirrors it and acts
    on requests.
*/
class DeviceView::Item : public juce::TreeViewItem,
                         public juce::ValueTree::Listener,
                         public juce::MouseListener,
                         public juce::AsyncUpdater
{
public:
    class MouseTrap;

    /** What the next asynchronous update does; the last one set before it runs wins. */
    enum class PendingAction
    {
        none,
        restoreSelection,
        refreshProperties,
        requestFirmwareUpdate,
        requestConfigurationLoad
    };

    /** What a row shows, derived from its node alone. */
    struct RowLook
    {
        enum class Icon
        {
            none,
            status,
            open,
            online
        };

        juce::String label, suffix;
        juce::String alarms;   // shown after the suffix in the alarm colour, e.g. " [PSU 1 Fault]"

        // A group's devices that need a look, counted at any depth below it: shown after the
        // label as " [2 offline, 1 alarm]", the offline count in the offline colour and the alarm
        // count in the alarm colour, so that a closed group does not hide them.
        int numOffline = 0, numInAlarm = 0;
        int textX = 0;
        juce::Colour textColour;
        bool updating = false;
        int progress = 0;
        Icon icon = Icon::none;
    };

    /** Row geometry and colours. */
    static constexpr int rowHeight = 20;
    static constexpr int progressX = 22, progressWidth = 80;
    static constexpr int iconTextX = 22, updatingTextX = 110;

    Item (Editor& owner, const juce::ValueTree& node);
    ~Item() override;

    juce::ValueTree getNode() const { return node; }

    /** The row's look for a node; busy is the node's update progress taken as a truth value. */
    static RowLook describeRow (const juce::ValueTree& node, bool busy);

    /** A group's counts as its row writes them: "2 offline", "1 alarm", "3 alarms", or empty
        text for a count of 0.
    */
    static juce::String offlineText (int numOffline);
    static juce::String alarmText (int numInAlarm);

    static bool isDeviceNode (const juce::ValueTree& node);

    /** How many items were made since start-up: a rebuild should make one per node. */
    static int getNumItemsBuilt() noexcept { return numItemsBuilt; }

    /** Sets what the next asynchronous update does and triggers it. */
    void setPendingAction (PendingAction action);
    PendingAction getPendingAction() const noexcept { return pendingAction; }

    /** The selected items of the whole tree in the tree's order (depth first, top down). */
    juce::Array<Item*> getSelectedItems() const;

    /** Opens or closes the device's editor when the device is reachable (a double click
        anywhere on the row, or the first press in its icon square).
    */
    void toggleEditor();

    /** Opens the device's editor when the device is reachable; true if this is a device row. */
    bool openEditor();

    //==============================================================================
    bool mightContainSubItems() override;
    juce::String getUniqueName() const override;
    void itemOpennessChanged (bool isNowOpen) override;
    int getItemWidth() const override { return 5000; }
    int getItemHeight() const override { return rowHeight; }
    juce::String getTooltip() override;
    bool canBeSelected() const override { return true; }
    std::unique_ptr<juce::Component> createItemComponent() override;
    void paintItem (juce::Graphics&, int width, int height) override;
    void paintOpenCloseButton (juce::Graphics&, const juce::Rectangle<float>& area,
                               juce::Colour backgroundColour, bool isMouseOver) override;
    void paintHorizontalConnectingLine (juce::Graphics&, const juce::Line<float>& line) override;
    void paintVerticalConnectingLine (juce::Graphics&, const juce::Line<float>& line) override;
    void itemClicked (const juce::MouseEvent&) override;
    void itemDoubleClicked (const juce::MouseEvent&) override;
    void itemSelectionChanged (bool isNowSelected) override;

    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;
    void valueTreeParentChanged (juce::ValueTree& tree) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;

    void handleAsyncUpdate() override;

private:
    Item* getRootItem() const;
    bool isRootItem() const;
    bool isReachable() const;
    void requestRebuild();
    void restoreSelection();
    void refreshProperties();
    void spreadMergedEdit();
    void showContextMenu();

    /** Asks whether to take these devices off the list, and asks the editor to if told yes. */
    static void askToRemove (Editor& editor, const juce::StringArray& macAddresses);
    void requestFirmwareUpdate();
    void requestConfigurationLoad();

    Editor& owner;
    PropertyEditor* const propertyEditor;
    juce::ValueTree node;
    juce::ValueTree mergedTree;   // our own handle: a tree's listeners belong to the handle
    PendingAction pendingAction = PendingAction::none;
    juce::Image openIcon, onlineIcon, statusIcon;
    bool busy = false;
    bool rebuildPending = false;
    bool listeningToMergedTree = false;

    static inline int numItemsBuilt = 0;   // message thread only

    JUCE_DECLARE_WEAK_REFERENCEABLE (Item)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Item)
};

//==============================================================================
/** The item component of a device row: it catches the mouse only in the square at the left
    end of the row, where the icon is, and hands those presses to its item.
*/
class DeviceView::Item::MouseTrap : public juce::Component
{
public:
    explicit MouseTrap (juce::MouseListener& itemListener);
    ~MouseTrap() override;

    bool hitTest (int x, int y) override;

private:
    juce::MouseListener& listener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MouseTrap)
};
