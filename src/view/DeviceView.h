#pragma once

#include "look/JuceGui.h"

#include <memory>

class MenuPresenter;
class UserDialogs;

/** The device tree view: the display tree as an expandable tree of rows with the property
    editor below it. It acts only by writing properties on display-tree nodes.
*/
class DeviceView : public juce::Component
{
public:
    class Editor;
    class Item;
    class Notice;
    class PropertyEditor;
    class RowKeys;

    /** Context menus through JUCE's pop-up menus; confirmations through dialogs. */
    explicit DeviceView (UserDialogs& dialogs);

    /** menus shows the context menus (tests script them). */
    DeviceView (UserDialogs& dialogs, MenuPresenter& menus);

    ~DeviceView() override;

    Editor& getEditor() noexcept { return *editor; }

    void resized() override;

private:
    std::unique_ptr<MenuPresenter> ownMenus;
    std::unique_ptr<Editor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceView)
};
