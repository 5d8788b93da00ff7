#pragma once

#include "base/JuceCore.h"

class ZVKDevice;

/** Told of every supervision poll as its result reaches the message thread: how long the
    exchange took and whether the device answered. A service's metrics count them.
*/
class PollObserver
{
public:
    virtual ~PollObserver() = default;
    virtual void devicePolled (const ZVKDevice& device, double seconds, bool answered) = 0;
};
