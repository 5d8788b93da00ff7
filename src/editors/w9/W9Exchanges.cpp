#include "editors/w9/W9Exchanges.h"

#include "registry/DeviceWorkers.h"

W9Exchanges::W9Exchanges (DeviceWorkers* workersToUse)
    : workers (workersToUse)
{
}

W9Exchanges::~W9Exchanges()
{
    waiting.clear();
    masterReference.clear();
}

void W9Exchanges::queue (W9Device& device, Work work, Finish finish)
{
    waiting.push_back ({ &device, std::move (work), std::move (finish) });
    startNext();
}

void W9Exchanges::startNext()
{
    // A finish run from here may queue the next step: the loop below takes it.
    if (starting)
        return;

    const juce::ScopedValueSetter<bool> inLoop (starting, true);

    while (! stepOut && ! waiting.empty())
    {
        // The program is quitting: nothing more goes to the device, and nothing waits for it.
        if (workers != nullptr && workers->isStopping())
        {
            waiting.clear();
            return;
        }

        auto step = std::move (waiting.front());
        waiting.pop_front();

        auto* device = step.device.get();
        std::shared_ptr<W9Device> shared;

        // The worker keeps the device alive through the registry's own ownership, so that a
        // device replaced meanwhile is still whole when the step talks to it.
        if (device != nullptr && workers != nullptr)
            shared = std::static_pointer_cast<W9Device> (device->weak_from_this().lock());

        if (shared == nullptr)
        {
            const auto result = device != nullptr && runWork (*device, step.work);

            if (step.finish != nullptr)
                step.finish (result);

            continue;
        }

        stepOut = true;
        finishOut = std::move (step.finish);

        workers->run ([shared, work = std::move (step.work), self = juce::WeakReference<W9Exchanges> (this)]() -> DeviceWorkers::Completion {
            const auto result = runWork (*shared, work);

            // The device goes back to the message thread with the result: if the registry has
            // let go of it meanwhile, it dies there, not here.
            return [shared, self, result] {
                if (auto* exchanges = self.get())
                    exchanges->stepReturned (result);
            };
        });
    }
}

void W9Exchanges::stepReturned (bool result)
{
    stepOut = false;
    auto finish = std::move (finishOut);
    finishOut = nullptr;

    if (finish != nullptr)
        finish (result);

    startNext();
}

bool W9Exchanges::runWork (W9Device& device, const Work& work)
{
    // An update thread owns the connection while it runs; a page's exchange would cut into it.
    if (device.isInUpdateMode || device.isUpdating)
        return false;

    const auto lock = device.lockExchanges();

    if (device.isInUpdateMode || device.isUpdating)
        return false;

    return work (device);
}
