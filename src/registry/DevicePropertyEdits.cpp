#include "registry/DevicePropertyEdits.h"

#include "comms/ZVKDevice.h"
#include "registry/DeviceIds.h"
#include "registry/DeviceTree.h"
#include "registry/DeviceWorkers.h"
#include "registry/UserDialogs.h"
#include "base/SplitCamelCase.h"

using namespace DeviceIds;

DevicePropertyEdits::DevicePropertyEdits (UserDialogs& d, DeviceWorkers& w, NodeFinder finder)
    : dialogs (d), workers (w), findDeviceNode (std::move (finder))
{
}

DevicePropertyEdits::~DevicePropertyEdits()
{
    cancelPendingUpdate();
}

void DevicePropertyEdits::propertyChanged (juce::ValueTree& node, const juce::Identifier& property,
                                           const juce::var& previous, std::shared_ptr<ZVKDevice> device)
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

    const auto mac = node[MacAddress].toString();
    auto& queue = writes[mac];

    // Until the device has answered, the value it holds is the one shown before the first of
    // the writes still in hand.
    auto& held = queue.held[property.toString()];

    if (held.writesInHand++ == 0)
        held.value = previous;

    queue.waiting.push_back ({ std::move (device), property, value });
    ++numWritesInHand;

    if (! queue.running)
        startNextWrite (mac);
}

bool DevicePropertyEdits::isWriting (const juce::String& mac, const juce::Identifier& property) const
{
    const auto queue = writes.find (mac);
    return queue != writes.end() && queue->second.held.count (property.toString()) != 0;
}

void DevicePropertyEdits::startNextWrite (const juce::String& mac)
{
    auto& queue = writes[mac];

    if (queue.waiting.empty())
    {
        queue.running = false;

        if (queue.held.empty())
            writes.erase (mac);

        return;
    }

    queue.running = true;
    auto write = std::move (queue.waiting.front());
    queue.waiting.pop_front();

    // Two writes of one device on two workers could reach it in either order: the next one
    // starts when this one's outcome is in.
    workers.run ([this, mac, write]() -> DeviceWorkers::Completion {
        juce::String why;

        {
            const auto lock = write.device->lockExchanges();

            // An update may have started while the write waited; the device then takes nothing.
            if (write.device->isUpdating)
                why = "its firmware is being updated.";
            else if (! write.device->setProperty (write.property.toString(), write.value))
                why = "the device did not answer.";
        }

        return [this, mac, write, why] { writeFinished (mac, write, why); };
    });
}

void DevicePropertyEdits::writeFinished (const juce::String& mac, const Write& write, const juce::String& why)
{
    --numWritesInHand;

    // The worker left the written value for this thread to put in the object's list.
    write.device->takeWrittenValues();

    auto& queue = writes[mac];
    const auto name = write.property.toString();
    auto& held = queue.held[name];

    if (why.isEmpty())
        held.value = write.value;

    auto node = findDeviceNode (mac);

    // A later edit of the property is on its way and shown: only the last outcome decides what
    // the node shows. That is the value the device holds, also when a read of the device
    // filed meanwhile showed an older one.
    if (--held.writesInHand <= 0)
    {
        const auto stored = held.value;
        queue.held.erase (name);

        if (node.isValid() && node[write.property] != stored)
            putBack (node, write.property, stored);
    }

    if (why.isNotEmpty())
        tellUser (node, mac, write.property, write.value, why);

    // A device that stops answering fails every write still waiting for it: one box says so
    // once the last of them is through.
    if (queue.waiting.empty() && ! pendingReasons.isEmpty())
        triggerAsyncUpdate();

    startNextWrite (mac);
}

void DevicePropertyEdits::refuse (juce::ValueTree& node, const juce::Identifier& property,
                                  const juce::var& previous, const juce::String& why)
{
    const auto refused = node[property].toString();
    putBack (node, property, previous);
    tellUser (node, node[MacAddress].toString(), property, refused, why);
    triggerAsyncUpdate();
}

void DevicePropertyEdits::putBack (juce::ValueTree& node, const juce::Identifier& property, const juce::var& stored)
{
    const juce::ScopedValueSetter<bool> puttingBack (restoring, true);

    if (stored.isVoid())
        node.removeProperty (property, nullptr);
    else
        node.setProperty (property, stored, nullptr);
}

void DevicePropertyEdits::tellUser (const juce::ValueTree& node, const juce::String& mac, const juce::Identifier& property,
                                    const juce::String& refused, const juce::String& why)
{
    const auto name = node.isValid() ? node[DeviceName].toString() : juce::String();
    const auto label = name.isNotEmpty() ? name : mac;

    pendingReasons.add (splitCamelCase (property.toString()) + " of " + label + " not changed to \"" + refused + "\": " + why.substring (0, 1).toLowerCase() + why.substring (1));
}

void DevicePropertyEdits::handleAsyncUpdate()
{
    if (pendingReasons.isEmpty())
        return;

    const auto text = pendingReasons.joinIntoString ("\n");
    pendingReasons.clear();
    dialogs.showMessage ("ZVK Remote", text);
}
