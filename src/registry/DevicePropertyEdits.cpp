#include "registry/DevicePropertyEdits.h"

#include "comms/ZVKDevice.h"
#include "registry/DeviceIds.h"
#include "registry/DeviceTree.h"
#include "registry/UserDialogs.h"
#include "view/SplitCamelCase.h"

using namespace DeviceIds;

DevicePropertyEdits::DevicePropertyEdits (UserDialogs& d) : dialogs (d) {}

DevicePropertyEdits::~DevicePropertyEdits()
{
    cancelPendingUpdate();
}

void DevicePropertyEdits::propertyChanged (juce::ValueTree& node, const juce::Identifier& property,
                                           const juce::var& previous, ZVKDevice* device)
{
    // Our own putting back of a refused value goes nowhere.
    if (restoring || ! DeviceTree::editableProperties().contains (property) || ! node.hasProperty (property))
        return;

    const auto value = node[property].toString();

    if (device == nullptr || ! (bool) node[Online_RO])
    {
        refuse (node, property, previous, "the device is offline.");
        return;
    }

    if (device->isUpdating)
    {
        refuse (node, property, previous, "its firmware is being updated.");
        return;
    }

    if (const auto why = device->whyRefused (property.toString(), value); why.isNotEmpty())
    {
        refuse (node, property, previous, why);
        return;
    }

    if (! device->setProperty (property.toString(), value))
        refuse (node, property, previous, "the device did not answer.");
}

void DevicePropertyEdits::refuse (juce::ValueTree& node, const juce::Identifier& property,
                                  const juce::var& previous, const juce::String& why)
{
    const auto refused = node[property].toString();

    {
        const juce::ScopedValueSetter<bool> puttingBack (restoring, true);

        if (previous.isVoid())
            node.removeProperty (property, nullptr);
        else
            node.setProperty (property, previous, nullptr);
    }

    const auto label = node[DeviceName].toString().isNotEmpty() ? node[DeviceName].toString()
                                                                : node[MacAddress].toString();

    pendingReasons.add (splitCamelCase (property.toString()) + " of " + label + " not changed to \"" + refused + "\": " + why.substring (0, 1).toLowerCase() + why.substring (1));
    triggerAsyncUpdate();
}

void DevicePropertyEdits::handleAsyncUpdate()
{
    if (pendingReasons.isEmpty())
        return;

    const auto text = pendingReasons.joinIntoString ("\n");
    pendingReasons.clear();
    dialogs.showMessage ("ZVK Remote", text);
}
