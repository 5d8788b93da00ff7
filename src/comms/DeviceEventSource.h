#pragma once

#include <functional>

/** Where the system's reports of attached and removed devices come from. Each report calls
    onDeviceEvent on the message thread. The program uses the system's own source; tests drive
    one of their own.
*/
class DeviceEventSource
{
public:
    virtual ~DeviceEventSource() = default;

    std::function<void()> onDeviceEvent;

protected:
    void deviceEvent()
    {
        if (onDeviceEvent)
            onDeviceEvent();
    }
};
