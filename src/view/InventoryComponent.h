#pragma once

#include "look/JuceGui.h"
#include "view/InventoryRows.h"

class UserDialogs;

/** The "Inventory" window's content: every known device in a table, sorted by the column
    whose header was clicked, narrowed to the rows holding every word typed in the search box,
    following the registry as it changes. A double-click opens the device's editor (onOpen).
*/
class InventoryComponent : public juce::Component,
                           private juce::TableListBoxModel,
                           private juce::ValueTree::Listener,
                           private juce::Timer
{
public:
    /** Reads the rows through collect, now and whenever tree (the registry's) changes. */
    InventoryComponent (UserDialogs& dialogs, juce::ValueTree tree, std::function<std::vector<InventoryRow>()> collect);
    ~InventoryComponent() override;

    /** Called with the MAC text of a row double-clicked or opened with Return. */
    std::function<void (const juce::String& macAddress)> onOpen;

    /** The rows as shown, sorted and filtered, each as its cells' texts. */
    std::vector<juce::StringArray> getShownRows() const;

    /** Sorts by a column (InventoryRow::Column), as a click on its header does. */
    void sortBy (int column, bool ascending);

    void setSearchText (const juce::String& text);

    /** Reads the rows again now (otherwise within a quarter second of a change). */
    void refresh();

    void exportShown();
    bool writeCsv (const juce::File& file);

    juce::TableListBox& getTable() noexcept { return table; }
    juce::String getStatusText() const { return status.getText(); }

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int column, int width, int height, bool selected) override;
    void sortOrderChanged (int newSortColumnId, bool isForwards) override;
    void cellDoubleClicked (int row, int column, const juce::MouseEvent&) override;
    void returnKeyPressed (int lastRowSelected) override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { startTimer (250); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { startTimer (250); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { startTimer (250); }
    void timerCallback() override;

    void arrange();

    UserDialogs& dialogs;
    juce::ValueTree registryTree;
    std::function<std::vector<InventoryRow>()> collectRows;

    std::vector<InventoryRow> rows;
    std::vector<int> shown;
    int sortColumn = InventoryRow::name;
    bool sortAscending = true;

    juce::TextEditor search;
    juce::TextButton exportButton { "Export..." };
    juce::TableListBox table { {}, this };
    juce::Label status;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InventoryComponent)
};
