#pragma once

/** Told on the message thread, once per burst, that devices were attached or removed. */
class DeviceChangeDetectorListener
{
public:
    virtual ~DeviceChangeDetectorListener() = default;
    virtual void devicesChanged() = 0;
};
