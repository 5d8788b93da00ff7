#include "registry/DeviceWorkers.h"

#include "comms/ZVKEthernetDevice.h"

DeviceWorkers::DeviceWorkers (int numThreads)
    : pool (juce::jmax (1, numThreads))
{
}

DeviceWorkers::~DeviceWorkers()
{
    stop();
}

void DeviceWorkers::run (Job job)
{
    if (stopping.load() || job == nullptr)
        return;

    ++outstanding;

    pool.addJob ([this, job = std::move (job)]() mutable {
        Completion completion;

        if (! stopping.load())
        {
            const ZVKEthernetDevice::ScopedStopFlag stopFlag (stopping);
            completion = job();
        }

        // What the job holds goes here, on the worker, while the completion still holds its
        // own references: the completion runs and dies on the message thread.
        job = nullptr;

        if (completion != nullptr)
            post (std::move (completion));

        --outstanding;
    });
}

void DeviceWorkers::post (Completion completion)
{
    if (completion == nullptr)
        return;

    ++outstanding;

    {
        const std::lock_guard<std::mutex> lock (completionLock);
        completions.push_back (std::move (completion));
    }

    triggerAsyncUpdate();
}

void DeviceWorkers::stop()
{
    stopping = true;
    pool.removeAllJobs (true, 10000);
    cancelPendingUpdate();

    std::vector<Completion> dropped;

    {
        const std::lock_guard<std::mutex> lock (completionLock);
        dropped.swap (completions);
    }

    outstanding -= (int) dropped.size();
    dropped.clear();
}

void DeviceWorkers::handleAsyncUpdate()
{
    std::vector<Completion> batch;

    {
        const std::lock_guard<std::mutex> lock (completionLock);
        batch.swap (completions);
    }

    const auto start = juce::Time::getMillisecondCounterHiRes();
    size_t done = 0;

    // A burst of results must not hold the message loop for long: what is left over waits
    // for the next callback, in its order.
    while (done < batch.size() && ! stopping.load())
    {
        auto completion = std::move (batch[done++]);
        completion();
        completion = nullptr;
        --outstanding;

        if (juce::Time::getMillisecondCounterHiRes() - start > completionSliceMs)
            break;
    }

    if (done < batch.size())
    {
        const std::lock_guard<std::mutex> lock (completionLock);
        completions.insert (completions.begin(), std::make_move_iterator (batch.begin() + (std::ptrdiff_t) done),
                            std::make_move_iterator (batch.end()));
    }

    if (! stopping.load())
    {
        const std::lock_guard<std::mutex> lock (completionLock);

        if (! completions.empty())
            triggerAsyncUpdate();
    }
}
