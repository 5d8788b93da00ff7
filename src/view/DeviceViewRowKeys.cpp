#include "view/DeviceViewRowKeys.h"

#include "view/DeviceViewEditor.h"
#include "view/DeviceViewItem.h"

DeviceView::RowKeys::RowKeys (Editor& o) : owner (o) {}

bool DeviceView::RowKeys::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key != juce::KeyPress::returnKey)
        return false;

    auto* root = owner.getRootItem();

    if (root == nullptr)
        return false;

    bool anyDevice = false;

    for (auto* item : root->getSelectedItems())
        anyDevice = item->openEditor() || anyDevice;

    return anyDevice;
}
