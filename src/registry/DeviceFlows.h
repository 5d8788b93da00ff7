#pragma once

#include "base/JuceCore.h"

class W9Device;
class ZVKDevice;

/** The firmware and configuration flows above the registry, as the registry sees them: it
    hands them the requests made on device rows and tells them about the devices it files.
    The registry owns one when its options give it a way to make one; a registry without one
    (a service that only watches the devices) leaves such requests on their rows.
*/
class DeviceFlows
{
public:
    virtual ~DeviceFlows() = default;

    /** A browser device's row asked to save its configuration to a file. */
    virtual void saveConfiguration (ZVKDevice& device) = 0;

    /** A browser device's row asked to take part in the next load of a configuration file. */
    virtual void queueForLoad (ZVKDevice& device) = 0;

    /** The view asked to load a configuration file into the devices queued for it. */
    virtual void loadQueued() = 0;

    /** Every device was forgotten. */
    virtual void clearQueue() = 0;

    /** DeviceWantsUpdate_RO was set true on node, the copy of device's node the user changed. */
    virtual void updateRequested (juce::ValueTree& node, ZVKDevice& device) = 0;

    /** A device was filed, and its node is up to date. */
    virtual void deviceFiled (ZVKDevice& device) = 0;

    /** A W9 was filed that runs its update mode. */
    virtual void w9InUpdateMode (W9Device& device) = 0;

    /** The registry is going: every running transfer heads for its next safe point. */
    virtual void stopTransfers() = 0;

    /** The registry's workers have stopped: every transfer ends here, before any device
        object goes.
    */
    virtual void endNow() = 0;
};
