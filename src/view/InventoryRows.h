#pragma once

#include "base/JuceCore.h"

#include <vector>

class DeviceTree;

/** One known device as the "Inventory" window lists it. */
struct InventoryRow
{
    enum Column
    {
        name = 0,
        model,
        type,
        ipAddress,
        macAddress,
        hardware,
        firmware,
        location,
        state,
        lastSeen,
        numColumns
    };

    juce::StringArray cells;   // one text per column
    bool wantsAttention = false;   // offline, failed or in alarm
    std::string searchText;   // every cell in lower case

    static juce::StringArray columnNames();
};

namespace InventoryRows
{
/** Every known device, in the registry's order, with its state now. */
std::vector<InventoryRow> collect (DeviceTree& registry);
}
