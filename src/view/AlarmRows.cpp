#include "view/AlarmRows.h"

#include "comms/W9Device.h"
#include "registry/DeviceIds.h"
#include "registry/NodeHelpers.h"

using namespace DeviceIds;

juce::String AlarmRows::textFor (const juce::StringArray& alarms)
{
    return alarms.joinIntoString (", ");
}

void AlarmRows::apply (juce::ValueTree node, const juce::StringArray& alarms)
{
    if (alarms.isEmpty())
        node.removeProperty (DeviceAlarms_RO, nullptr);
    else
        node.setProperty (DeviceAlarms_RO, textFor (alarms), nullptr);
}

void AlarmRows::show (const W9Device& device, juce::ValueTree displayTree)
{
    if (auto node = findNodeWithProperty (MacAddress, displayTree, device.getMacAddress()); node.isValid())
        apply (node, device.getActiveAlarms());
}

void AlarmRows::showAll (juce::ValueTree displayTree,
                         const std::function<const W9Device*(const juce::String&)>& findW9)
{
    for (auto child : displayTree)
    {
        if (child.hasProperty (MacAddress))
        {
            if (const auto* w9 = findW9 (child[MacAddress].toString()))
                apply (child, w9->getActiveAlarms());
        }
        else
        {
            showAll (child, findW9);
        }
    }
}
