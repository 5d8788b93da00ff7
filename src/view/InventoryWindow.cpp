#include "view/InventoryWindow.h"

#include "registry/DeviceTree.h"

InventoryWindow::InventoryWindow (UserDialogs& dialogs, DeviceTree& registry)
    : content (dialogs, registry.getRegistryTree(), [&registry] { return InventoryRows::collect (registry); })
{
}
