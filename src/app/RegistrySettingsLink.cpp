#include "app/RegistrySettingsLink.h"

#include "registry/DeviceTree.h"

using namespace DeviceIds;

RegistrySettingsLink::RegistrySettingsLink (ZVKApplicationProperties& settings, DeviceTree& r)
    : registry (r), settingsTree (settings.getTree())
{
    registry.applySettings (valuesOf (settingsTree));
    settingsTree.addListener (this);
}

RegistrySettingsLink::~RegistrySettingsLink()
{
    settingsTree.removeListener (this);
}

RegistrySettings RegistrySettingsLink::valuesOf (const juce::ValueTree& tree)
{
    RegistrySettings values;
    values.doUdpBroadcast = tree.getProperty (DoUDPBroadcast, true);
    return values;
}

void RegistrySettingsLink::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree != settingsTree)
        return;

    if (property == ResetDeviceTree)
    {
        if (settingsTree.hasProperty (ResetDeviceTree))
        {
            const bool wanted = settingsTree[ResetDeviceTree];

            // A one-shot command: it is never stored, whatever the answer.
            settingsTree.removeProperty (ResetDeviceTree, nullptr);

            if (wanted)
                registry.askToResetDevices();
        }
    }
    else if (property == DoUDPBroadcast)
    {
        registry.applySettings (valuesOf (settingsTree));
    }
}
