#include "registry/NodeEdits.h"

#include "comms/ZVKDevice.h"
#include "registry/DeviceFlows.h"
#include "registry/DeviceIds.h"
#include "registry/DeviceMap.h"
#include "registry/DevicePropertyEdits.h"

using namespace DeviceIds;

NodeEdits::NodeEdits (DeviceMap& d, DevicePropertyEdits& e, NodeFinder finder, std::function<DeviceFlows*()> flowsNow,
                      std::function<void()> save)
    : devices (d), propertyEdits (e), findDeviceNode (std::move (finder)), getFlows (std::move (flowsNow)), saveSoon (std::move (save))
{
}

void NodeEdits::takeEdit (juce::ValueTree& shownNode, const juce::Identifier& property)
{
    // Selection and alarms belong to the view alone: never taken, never stored.
    if (property == NodeSelected_RO || property == DeviceAlarms_RO)
        return;

    if (! shownNode.getParent().isValid() && property == DeviceLoadConfigs_RO && shownNode.hasProperty (property))
    {
        shownNode.removeProperty (property, nullptr);
        if (auto* flows = getFlows())
            flows->loadQueued();
    }

    if (shownNode.hasProperty (MacAddress))
    {
        const auto mac = shownNode[MacAddress].toString();
        juce::var previous;

        if (auto deviceNode = findDeviceNode (mac); deviceNode.isValid())
        {
            previous = deviceNode[property];
            takeNodeProperties (shownNode, deviceNode);
        }

        auto device = devices.getShared (mac);

        if (device != nullptr)
            actOnRequest (shownNode, property, *device);

        propertyEdits.propertyChanged (shownNode, property, previous, std::move (device));
    }

    saveSoon();
}

void NodeEdits::takeNodeProperties (const juce::ValueTree& node, juce::ValueTree& deviceNode)
{
    for (int i = deviceNode.getNumProperties(); --i >= 0;)
    {
        const auto name = deviceNode.getPropertyName (i);

        if (! node.hasProperty (name))
            deviceNode.removeProperty (name, nullptr);
    }

    for (int i = 0; i < node.getNumProperties(); ++i)
    {
        const auto name = node.getPropertyName (i);

        if (name != NodeSelected_RO && name != DeviceAlarms_RO)
            deviceNode.setProperty (name, node[name], nullptr);
    }
}

void NodeEdits::actOnRequest (juce::ValueTree& node, const juce::Identifier& property, ZVKDevice& device)
{
    auto* flows = getFlows();
    const bool isBrowser = device.getTypeName() == Browser.toString();
    const bool isW9 = device.getTypeName() == W9.toString();

    if (property == DeviceWantsLoadConfig_RO && node.hasProperty (property) && isBrowser)
    {
        if (flows != nullptr)
            flows->queueForLoad (device);

        node.removeProperty (property, nullptr);
    }
    else if (property == DeviceSaveConfig_RO && node.hasProperty (property) && isBrowser)
    {
        node.removeProperty (property, nullptr);

        if (flows != nullptr)
            flows->saveConfiguration (device);
    }
    else if (property == DeviceWantsUpdate_RO && node.hasProperty (property) && (bool) node[property])
    {
        if ((isBrowser || isW9) && flows != nullptr)
            flows->updateRequested (node, device);
    }
}
