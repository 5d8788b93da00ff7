#include "update/UpdateFlows.h"

UpdateFlows::UpdateFlows (DeviceTree& registry, UserDialogs& dialogs)
    : configurationFlows (dialogs, registry.getWorkers(), [&registry] (ZVKDevice* d) { return registry.owningPointerFor (d); }),
      firmwareUpdates (registry, dialogs, registry.getEventLog())
{
}

UpdateFlows::~UpdateFlows() = default;

DeviceTree::Options UpdateFlows::withUpdateFlows (DeviceTree::Options options)
{
    options.flows = [] (DeviceTree& registry, UserDialogs& dialogs) -> std::unique_ptr<DeviceFlows> {
        return std::make_unique<UpdateFlows> (registry, dialogs);
    };

    return options;
}

UpdateFlows& UpdateFlows::of (DeviceTree& registry)
{
    auto* flows = dynamic_cast<UpdateFlows*> (registry.getFlows());
    jassert (flows != nullptr);   // the registry was made without withUpdateFlows
    return *flows;
}
