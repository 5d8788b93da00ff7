#pragma once

class ZVKDevice;

/** Told about a device's communication faults. Registered with a device's packet layer. */
class ZVKDeviceListener
{
public:
    virtual ~ZVKDeviceListener() = default;

    virtual void commsError (ZVKDevice* device) = 0;
};
