#pragma once

#include "look/ToolWindow.h"
#include "view/InventoryComponent.h"

/** The "Inventory" window: every known device in a table that follows the registry. */
class InventoryWindow
{
public:
    InventoryWindow (UserDialogs& dialogs, DeviceTree& registry);

    InventoryComponent& getContent() noexcept { return content; }
    ToolWindow& getWindow() noexcept { return window; }

private:
    InventoryComponent content;
    ToolWindow window { "Inventory", content, 1120, 520 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InventoryWindow)
};
