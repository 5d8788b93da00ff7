#pragma once

#include "view/DeviceView.h"

/** The inside of the device view: the tree of rows on top, a resizer bar, and the property
    editor below, in a StretchableLayoutManager.
*/
class DeviceView::Editor : public juce::Component
{
public:
    Editor (UserDialogs& dialogs, MenuPresenter& menus);
    ~Editor() override;

    /** Shows a display tree. An invalid tree removes the rows; the tree already shown is
        kept as it is.
    */
    void setRoot (const juce::ValueTree& tree);

    juce::ValueTree getRoot() const { return root; }
    juce::TreeView& getTreeView() noexcept { return treeView; }
    PropertyEditor& getPropertyEditor() noexcept { return *propertyEditor; }
    Notice& getNotice() noexcept { return *notice; }

    /** The search box above the rows; onSearch is told its text as it is typed. */
    juce::TextEditor& getSearchBox() noexcept { return searchBox; }
    std::function<void (const juce::String& text)> onSearch;

    /** Called with the MAC texts of devices the user chose to take off the list. */
    std::function<void (const juce::StringArray& macAddresses)> onRemoveFromList;

    static constexpr int searchBoxHeight = 24;

    /** Lets the notice over the tree count the known devices against the shown ones. */
    void updateNotice (const juce::ValueTree& registryTree, bool discoveryOn);
    Item* getRootItem() const noexcept { return rootItem.get(); }
    UserDialogs& getDialogs() noexcept { return dialogs; }
    MenuPresenter& getMenus() noexcept { return menus; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    UserDialogs& dialogs;
    MenuPresenter& menus;

    juce::ValueTree root;
    juce::TextEditor searchBox;
    juce::TreeView treeView;
    std::unique_ptr<PropertyEditor> propertyEditor;
    std::unique_ptr<Notice> notice;
    juce::StretchableLayoutManager layout;
    juce::StretchableLayoutResizerBar resizerBar { &layout, 1, false };
    std::unique_ptr<Item> rootItem;
    std::unique_ptr<RowKeys> rowKeys;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};
