#pragma once

#include "look/JuceGui.h"
#include "comms/DeviceRef.h"
#include "comms/W9Device.h"

#include <deque>
#include <functional>

class DeviceWorkers;

/** The one path of an open W9 editor's exchanges with its device.

    Every read of a page and every write of the user is a step: its work talks to the device,
    its finish then runs on the message thread with what the work returned. Steps run one after
    another in the order they were queued, each holding the device's exchange lock, so that a
    write never overtakes what was asked for before it, the pages' requests never interleave,
    and nothing else (the registry's poll, a reconnect) comes between the requests of a step.

    The work runs on the registry's device workers and never touches a component; a silent or
    slow device therefore holds a worker, never the window. A device no registry shares (the
    tools that draw the pages own theirs), or an editor given no workers, has each step run in
    place on the message thread instead.

    Destroying this drops what has not run yet; a step already out ends its exchanges on its
    worker and its finish is not called.
*/
class W9Exchanges
{
public:
    using Work = std::function<bool (W9Device&)>;
    using Finish = std::function<void (bool workResult)>;

    /** workers: where steps run; nullptr runs every step in place. */
    explicit W9Exchanges (DeviceWorkers* workers);
    ~W9Exchanges();

    /** Queues a step for the device (message thread only). The work must not touch any
        component: it may run on a worker. Work that finds the device busy with a firmware
        update sends nothing and returns false.
    */
    void queue (W9Device& device, Work work, Finish finish);

    /** No step is waiting or out. */
    bool isIdle() const noexcept { return waiting.empty() && ! stepOut; }

    /** The workers steps run on, or nullptr when they run in place. */
    DeviceWorkers* getWorkers() const noexcept { return workers; }

private:
    struct Step
    {
        DeviceRef<W9Device> device;
        Work work;
        Finish finish;
    };

    void startNext();
    void stepReturned (bool result);
    static bool runWork (W9Device& device, const Work& work);

    DeviceWorkers* const workers;
    std::deque<Step> waiting;
    Finish finishOut;
    bool stepOut = false, starting = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (W9Exchanges)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (W9Exchanges)
};
