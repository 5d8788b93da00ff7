#include "view/InventoryRows.h"

#include "comms/W9Device.h"
#include "registry/DeviceIds.h"
#include "registry/DeviceTree.h"

using namespace DeviceIds;

juce::StringArray InventoryRow::columnNames()
{
    return { "Name", "Model", "Type", "IP", "MAC", "Hardware", "Firmware", "Location", "State", "Last seen" };
}

namespace InventoryRows
{
namespace
{
juce::String stateOf (const juce::ValueTree& node, const ZVKDevice* device, bool& wantsAttention)
{
    wantsAttention = true;

    if (device != nullptr && device->isUpdating)
    {
        wantsAttention = false;
        return "Updating";
    }

    if (! (bool) node[Online_RO])
        return "Offline";

    if ((bool) node[DeviceUpdateFailed_RO])
        return "Update failed";

    if ((bool) node[DeviceInUpdateMode_RO])
        return "Update mode";

    if (const auto* w9 = dynamic_cast<const W9Device*> (device))
        if (const auto alarms = w9->getActiveAlarms(); ! alarms.isEmpty())
            return "Alarm: " + alarms.joinIntoString (", ");

    wantsAttention = false;
    return "Online";
}
}

std::vector<InventoryRow> collect (DeviceTree& registry)
{
    std::vector<InventoryRow> rows;
    const auto tree = registry.getRegistryTree();
    rows.reserve ((size_t) tree.getNumChildren());

    for (const auto& node : tree)
    {
        const auto mac = node[MacAddress].toString();
        InventoryRow row;
        for (int c = 0; c < InventoryRow::numColumns; ++c)
            row.cells.add ({});

        row.cells.set (InventoryRow::name, node[DeviceName].toString());
        row.cells.set (InventoryRow::model, node[DeviceModel].toString());
        row.cells.set (InventoryRow::type, node[DeviceType].toString().isNotEmpty() ? node[DeviceType].toString() : node.getType().toString());
        row.cells.set (InventoryRow::ipAddress, node[IPAddress].toString());
        row.cells.set (InventoryRow::macAddress, mac);
        row.cells.set (InventoryRow::hardware, node[HardwareVersion].toString());
        row.cells.set (InventoryRow::firmware, node[FirmwareVersion].toString());
        row.cells.set (InventoryRow::location, node["Location"].toString());
        row.cells.set (InventoryRow::state, stateOf (node, registry.getDevice (mac), row.wantsAttention));
        row.cells.set (InventoryRow::lastSeen, node[LastSeen].toString());
        row.searchText = row.cells.joinIntoString ("\n").toLowerCase().toStdString();
        rows.push_back (std::move (row));
    }

    return rows;
}
}
