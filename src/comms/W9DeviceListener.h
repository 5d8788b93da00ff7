#pragma once

class W9Device;

/** Told when a W9's poll finds one of its alarms changed. Calls arrive on the thread that
    polled (the message thread in the program).
*/
class W9DeviceListener
{
public:
    virtual ~W9DeviceListener() = default;

    /** supplyIndex is 0 for the first power supply, 1 for the second. */
    virtual void psuStateChanged (W9Device* device, int supplyIndex, bool on) = 0;
    virtual void videoReferenceChanged (W9Device* device, bool locked) = 0;
    virtual void audioSyncChanged (W9Device* device, bool locked) = 0;
};
