#pragma once

#include "base/JuceCore.h"

#include <functional>

class DeviceFlows;
class DeviceMap;
class DevicePropertyEdits;
class ZVKDevice;

/** Takes what a view changed on its copy of a device's node (or on its root) into the
    registry: the copy's properties into the registry node (all but NodeSelected_RO and
    DeviceAlarms_RO, which are the view's), the requests a property makes to the update flows
    (loading or saving configurations, a firmware update), an edit of an editable property to
    DevicePropertyEdits; then the known devices are saved.
*/
class NodeEdits
{
public:
    using NodeFinder = std::function<juce::ValueTree (const juce::String& macAddress)>;

    NodeEdits (DeviceMap& devices, DevicePropertyEdits& propertyEdits, NodeFinder findDeviceNode,
               std::function<DeviceFlows*()> getFlows, std::function<void()> saveSoon);

    /** property changed on shownNode; writes made in answer land on shownNode. */
    void takeEdit (juce::ValueTree& shownNode, const juce::Identifier& property);

private:
    void takeNodeProperties (const juce::ValueTree& node, juce::ValueTree& deviceNode);
    void actOnRequest (juce::ValueTree& node, const juce::Identifier& property, ZVKDevice& device);

    DeviceMap& devices;
    DevicePropertyEdits& propertyEdits;
    NodeFinder findDeviceNode;
    std::function<DeviceFlows*()> getFlows;
    std::function<void()> saveSoon;

    JUCE_DECLARE_NON_COPYABLE (NodeEdits)
};
