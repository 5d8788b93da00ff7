#pragma once

#include "comms/ZVKDevice.h"

/** A weak reference to a device object of one kind (W9Device, BrowserDevice, ...).

    Every device object has one anchor, the one of ZVKDevice; this keeps the kind it was made
    from, so a holder gets its own type back without a cast. It turns null when the registry
    deletes or replaces the object. Like juce::WeakReference, it is checked and used on the
    message thread, or by a thread that the object's owner outlives.
*/
template <class DeviceClass>
class DeviceRef
{
public:
    DeviceRef() = default;
    DeviceRef (DeviceClass* device) noexcept : ref (device) {}

    DeviceRef& operator= (DeviceClass* device) noexcept
    {
        ref = device;
        return *this;
    }

    /** The object, or nullptr once it has been deleted. */
    DeviceClass* get() const noexcept { return static_cast<DeviceClass*> (ref.get()); }
    operator DeviceClass*() const noexcept { return get(); }
    DeviceClass* operator->() const noexcept { return get(); }

    bool wasObjectDeleted() const noexcept { return ref.wasObjectDeleted(); }

private:
    juce::WeakReference<ZVKDevice> ref;
};
