#include "view/DeviceViewEditor.h"

#include "view/DeviceViewItem.h"
#include "view/DeviceViewNotice.h"
#include "view/DeviceViewPropertyEditor.h"
#include "view/DeviceViewRowKeys.h"

DeviceView::Editor::Editor (UserDialogs& d, MenuPresenter& m)
    : dialogs (d), menus (m)
{
    propertyEditor = std::make_unique<PropertyEditor>();
    notice = std::make_unique<Notice>();

    layout.setItemLayout (0, -0.1, -0.9, -0.6);
    layout.setItemLayout (1, 5, 5, 5);
    layout.setItemLayout (2, -0.1, -0.9, -0.4);

    setSize (1000, 700);

    searchBox.setTextToShowWhenEmpty ("Search by name, address or MAC", juce::Colours::grey);
    searchBox.setTooltip ("Shows only the devices whose name, address or MAC holds every word typed; Escape clears it");
    searchBox.onTextChange = [this] {
        if (onSearch != nullptr)
            onSearch (searchBox.getText());
    };
    searchBox.onEscapeKey = [this] { searchBox.setText ({}, true); };
    searchBox.onReturnKey = [this] { treeView.grabKeyboardFocus(); };

    addAndMakeVisible (searchBox);
    addAndMakeVisible (treeView);
    addAndMakeVisible (resizerBar);
    addAndMakeVisible (*propertyEditor);
    addChildComponent (*notice);

    treeView.setOpenCloseButtonsVisible (true);
    treeView.setMultiSelectEnabled (true);

    rowKeys = std::make_unique<RowKeys> (*this);
    treeView.addKeyListener (rowKeys.get());

    auto* viewport = treeView.getViewport();
    viewport->setScrollBarThickness (8);
    viewport->setScrollBarsShown (true, false);
}

DeviceView::Editor::~Editor()
{
    treeView.removeKeyListener (rowKeys.get());
    treeView.setRootItem (nullptr);
    rootItem.reset();
}

void DeviceView::Editor::setRoot (const juce::ValueTree& tree)
{
    if (! tree.isValid())
    {
        treeView.setRootItem (nullptr);
        rootItem.reset();
        root = {};
        return;
    }

    if (tree == root)
        return;

    root = tree;

    treeView.setRootItem (nullptr);
    rootItem = std::make_unique<Item> (*this, root);
    treeView.setRootItem (rootItem.get());

    // The root was opened before it had its tree view, which built no rows: open it anew.
    rootItem->setOpen (false);
    rootItem->setOpen (true);
}

void DeviceView::Editor::updateNotice (const juce::ValueTree& registryTree, bool discoveryOn)
{
    const auto before = notice->getKind();
    notice->update (registryTree, root, discoveryOn);

    if (notice->getKind() != before)
        resized();
}

void DeviceView::Editor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
}

void DeviceView::Editor::resized()
{
    juce::Component* children[] = { &treeView, &resizerBar, propertyEditor.get() };
    layout.layOutComponents (children, 3, 0, 0, getWidth(), getHeight(), true, true);

    // The search box takes the top of the rows' part.
    auto rows = treeView.getBounds();
    searchBox.setBounds (rows.removeFromTop (searchBoxHeight).reduced (2, 1));
    treeView.setBounds (rows);

    if (notice->getKind() != Notice::Kind::none)
        treeView.setBounds (notice->layOut (treeView.getBounds()));
}
