#include "registry/DeviceMap.h"

ZVKDevice* DeviceMap::get (const juce::String& macAddress) const
{
    const auto it = devices.find (macAddress);
    return it != devices.end() ? it->second.get() : nullptr;
}

std::shared_ptr<ZVKDevice> DeviceMap::getShared (const juce::String& macAddress) const
{
    const auto it = devices.find (macAddress);
    return it != devices.end() ? it->second : nullptr;
}

std::shared_ptr<ZVKDevice> DeviceMap::owningPointerFor (const ZVKDevice* device) const
{
    for (const auto& entry : devices)
        if (entry.second.get() == device)
            return entry.second;

    return {};
}

std::shared_ptr<ZVKDevice> DeviceMap::put (const std::shared_ptr<ZVKDevice>& owner)
{
    const auto key = owner->getMacAddress();

    // A device that now reports another MAC text than the one it was filed under moves to
    // its new key; one object must never sit under two keys.
    for (auto it = devices.begin(); it != devices.end();)
    {
        if (it->second == owner && it->first != key)
            it = devices.erase (it);
        else
            ++it;
    }

    auto& slot = devices[key];

    if (slot == owner)
        return {};

    auto replaced = std::move (slot);
    slot = owner;
    return replaced;
}

std::vector<std::shared_ptr<ZVKDevice>> DeviceMap::all() const
{
    std::vector<std::shared_ptr<ZVKDevice>> copy;
    copy.reserve (devices.size());

    for (const auto& entry : devices)
        copy.push_back (entry.second);

    return copy;
}

bool DeviceMap::isAnyUpdating() const
{
    for (const auto& entry : devices)
        if (entry.second->isUpdating)
            return true;

    return false;
}
