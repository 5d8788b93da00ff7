#include "view/DeviceDisplay.h"

#include "comms/W9Device.h"
#include "registry/NodeHelpers.h"
#include "view/AlarmRows.h"
#include "view/DisplayTreeBuilder.h"

using namespace DeviceIds;

DeviceDisplay::DeviceDisplay (DeviceTree& r, UserDialogs& dialogs)
    : registry (r), registryAlive (&r), registryTree (r.getRegistryTree()), sortTerms (dialogs)
{
    registry.addListener (this);
    registryTree.addListener (this);

    sortTerms.setDeviceTree (registryTree);
    sortTerms.addListener (this);
}

DeviceDisplay::~DeviceDisplay()
{
    stopTimer();
    cancelPendingUpdate();
    sortTerms.removeListener (this);
    displayTree.removeListener (this);
    registryTree.removeListener (this);

    if (registryAlive != nullptr)
        registry.removeListener (this);
}

void DeviceDisplay::addListener (Listener* listener)
{
    listeners.addIfNotAlreadyThere (listener);
}

void DeviceDisplay::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

juce::ValueTree DeviceDisplay::findDisplayNode (const juce::String& macAddress) const
{
    // Rows made by the last rebuild are found at once; anything else is searched for.
    if (const auto it = shownNodes.find (macAddress); it != shownNodes.end())
        if (const auto& node = it->second; node[MacAddress].toString() == macAddress && node.isAChildOf (displayTree))
            return node;

    return findNodeWithProperty (MacAddress, displayTree, macAddress);
}

//==============================================================================
void DeviceDisplay::setSearchText (const juce::String& text)
{
    if (text == searchText)
        return;

    searchText = text;
    searchWords = juce::StringArray::fromTokens (text.toLowerCase(), " \t", "");
    searchWords.removeEmptyStrings();
    rebuildDisplayTree();
}

bool DeviceDisplay::matchesSearch (const juce::ValueTree& device) const
{
    if (searchWords.isEmpty())
        return true;

    const auto text = (device[DeviceName].toString() + "\n" + device[IPAddress].toString() + "\n" + device[MacAddress].toString()).toLowerCase();

    for (const auto& word : searchWords)
        if (! text.contains (word))
            return false;

    return true;
}

void DeviceDisplay::rebuildDisplayTree()
{
    // A rebuild asked for earlier is answered by this one.
    cancelPendingUpdate();
    stopTimer();
    lastRebuildMs = juce::Time::getMillisecondCounterHiRes();

    if (registryAlive == nullptr)
        return;

    const auto rootType = sortTerms.getTerm (0).getFilterType().toString();
    displayTree.setProperty (NodeDescription_RO, rootType, nullptr);
    displayTree.setProperty (Property, rootType, nullptr);

    shownNodes.clear();

    DisplayTreeBuilder builder (
        registryTree, sortTerms, groupComparator,
        [this] (const juce::String& mac) { return registry.isShownOnline (mac); },
        [this] (const juce::ValueTree& device) { return matchesSearch (device); });
    builder.rebuild (displayTree);

    std::function<void (const juce::ValueTree&)> index = [&] (const juce::ValueTree& node) {
        for (const auto& child : node)
        {
            if (child.hasProperty (MacAddress))
                shownNodes.emplace (child[MacAddress].toString(), child);
            else
                index (child);
        }
    };
    index (displayTree);

    AlarmRows::showAll (displayTree, [this] (const juce::String& mac) { return dynamic_cast<const W9Device*> (registry.getDevice (mac)); });

    if (! listeningToDisplayTree)
    {
        displayTree.addListener (this);
        listeningToDisplayTree = true;
    }

    for (int i = listeners.size(); --i >= 0;)
        if (auto* l = listeners[i])
            l->deviceTreeRebuilt();
}

void DeviceDisplay::requestRebuild()
{
    if (isTimerRunning())
        return;

    const auto sinceLast = juce::Time::getMillisecondCounterHiRes() - lastRebuildMs;

    if (sinceLast >= rebuildIntervalMs)
        rebuildDisplayTree();
    else
        startTimer (juce::jmax (1, rebuildIntervalMs - (int) sinceLast));
}

void DeviceDisplay::timerCallback()
{
    rebuildDisplayTree();
}

void DeviceDisplay::handleAsyncUpdate()
{
    requestRebuild();
}

//==============================================================================
void DeviceDisplay::devicesFiled()
{
    sortTerms.setDeviceTree (registryTree);
    rebuildDisplayTree();
}

void DeviceDisplay::devicesCleared()
{
    rebuildDisplayTree();
}

void DeviceDisplay::devicesRemoved()
{
    // The values only removed devices had leave the sort terms' lists.
    sortTerms.setDeviceTree (registryTree);
    rebuildDisplayTree();
}

void DeviceDisplay::alarmsChanged (const W9Device& device)
{
    AlarmRows::show (device, displayTree);
}

void DeviceDisplay::sortTermChanged (int, SortTerm&)
{
    triggerAsyncUpdate();
}

void DeviceDisplay::regroupIfUsed (const juce::Identifier& property)
{
    if (sortTerms.usesType (property))
    {
        sortTerms.refreshType (property);
        triggerAsyncUpdate();
    }
}

//==============================================================================
bool DeviceDisplay::isDisplayNode (const juce::ValueTree& tree) const
{
    return tree == displayTree || tree.isAChildOf (displayTree);
}

void DeviceDisplay::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (! isDisplayNode (tree))
    {
        follow (tree, property);
        return;
    }

    // Copies of the registry's own changes are already the registry's; selection and alarms
    // belong to the view alone.
    if (following || property == NodeSelected_RO || property == DeviceAlarms_RO || registryAlive == nullptr)
        return;

    registry.takeEdit (tree, property);
    regroupIfUsed (property);
}

void DeviceDisplay::follow (const juce::ValueTree& registryNode, const juce::Identifier& property)
{
    if (! registryNode.hasProperty (MacAddress) || property == NodeSelected_RO || property == DeviceAlarms_RO)
        return;

    auto shown = findDisplayNode (registryNode[MacAddress].toString());

    // A new name or address can take a device into the search or out of it.
    if (! searchWords.isEmpty() && (property == DeviceName || property == IPAddress) && matchesSearch (registryNode) != shown.isValid())
    {
        requestRebuild();
        return;
    }

    if (! shown.isValid())
        return;

    {
        const juce::ScopedValueSetter<bool> copying (following, true);

        if (registryNode.hasProperty (property))
            shown.setProperty (property, registryNode[property], nullptr);
        else
            shown.removeProperty (property, nullptr);
    }

    regroupIfUsed (property);
}

void DeviceDisplay::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&)
{
    // A rebuild sets Online_RO on the registry nodes of the devices it shows: the known
    // devices are saved after it.
    if (isDisplayNode (parent) && registryAlive != nullptr)
        registry.scheduleSave();
}

void DeviceDisplay::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int)
{
    if (isDisplayNode (parent) && registryAlive != nullptr)
        registry.scheduleSave();
}
