#pragma once

#include "registry/DeviceFlows.h"
#include "registry/DeviceTree.h"
#include "update/ConfigurationFlows.h"
#include "update/FirmwareUpdates.h"

/** A registry's firmware and configuration flows: the firmware updaters with their
    bookkeeping, and the saving and loading of configuration files. The registry owns it and
    hands it the requests made on device rows.
*/
class UpdateFlows : public DeviceFlows
{
public:
    UpdateFlows (DeviceTree& registry, UserDialogs& dialogs);
    ~UpdateFlows() override;

    /** The options with the flows added: a registry made with them owns an UpdateFlows. */
    static DeviceTree::Options withUpdateFlows (DeviceTree::Options options);

    /** The flows of a registry made with withUpdateFlows. */
    static UpdateFlows& of (DeviceTree& registry);

    FirmwareUpdates& getFirmwareUpdates() noexcept { return firmwareUpdates; }
    ConfigurationFlows& getConfigurationFlows() noexcept { return configurationFlows; }

    void saveConfiguration (ZVKDevice& device) override { configurationFlows.saveConfiguration (device); }
    void queueForLoad (ZVKDevice& device) override { configurationFlows.queueForLoad (device); }
    void loadQueued() override { configurationFlows.loadQueued(); }
    void clearQueue() override { configurationFlows.clearQueue(); }
    void updateRequested (juce::ValueTree& node, ZVKDevice& device) override { firmwareUpdates.updateRequested (node, device); }
    void deviceFiled (ZVKDevice& device) override { firmwareUpdates.deviceFiled (device); }
    void w9InUpdateMode (W9Device& device) override { firmwareUpdates.w9InUpdateMode (device); }
    void stopTransfers() override { firmwareUpdates.stopTransfers(); }
    void endNow() override { firmwareUpdates.endNow(); }

private:
    // The firmware side goes first: its end of each transfer is logged and stored.
    ConfigurationFlows configurationFlows;
    FirmwareUpdates firmwareUpdates;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateFlows)
};
