#include "registry/DeviceWorkers.h"

#include "comms/ZVKEthernetDevice.h"

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
/** Lowers the calling thread's own priority (a thread's niceness is its own on Linux). */
void makeThisThreadNicer (int steps)
{
    const auto thread = (id_t)::syscall (SYS_gettid);
    errno = 0;
    const auto current = ::getpriority (PRIO_PROCESS, thread);

    if (errno == 0)
        ::setpriority (PRIO_PROCESS, thread, juce::jmin (19, current + steps));
}
}

DeviceWorkers::DeviceWorkers (int numThreads, int maxDiscovery)
    : maxDiscoveryRunning (juce::jlimit (1, juce::jmax (1, numThreads), maxDiscovery))
{
    for (int i = 0; i < juce::jmax (1, numThreads); ++i)
        threads.emplace_back ([this] { work(); });
}

DeviceWorkers::~DeviceWorkers()
{
    stop();
}

void DeviceWorkers::run (Job job, Lane lane)
{
    if (stopping.load() || job == nullptr)
        return;

    ++outstanding;

    {
        const std::lock_guard<std::mutex> lock (jobLock);
        (lane == Lane::discovery ? discoveryJobs : jobs).push_back (std::move (job));
    }

    jobWaiting.notify_one();
}

int DeviceWorkers::getNumWaiting (Lane lane) const
{
    const std::lock_guard<std::mutex> lock (jobLock);
    return (int) (lane == Lane::discovery ? discoveryJobs : jobs).size();
}

int DeviceWorkers::getNumDiscoveryRunning() const
{
    const std::lock_guard<std::mutex> lock (jobLock);
    return discoveryRunning;
}

void DeviceWorkers::runAll (std::vector<Job> batch)
{
    batch.erase (std::remove (batch.begin(), batch.end(), nullptr), batch.end());

    if (stopping.load() || batch.empty())
        return;

    outstanding += (int) batch.size();

    {
        const std::lock_guard<std::mutex> lock (jobLock);

        for (auto& job : batch)
            jobs.push_back (std::move (job));
    }

    // Each wake-up may hand the CPU to a worker at once: wake each worker once at most.
    if (batch.size() >= threads.size())
        jobWaiting.notify_all();
    else
        for (size_t i = 0; i < batch.size(); ++i)
            jobWaiting.notify_one();
}

void DeviceWorkers::work()
{
    juce::Thread::setCurrentThreadName ("ZVK Device I/O");
    makeThisThreadNicer (workerNiceness);
    const ZVKEthernetDevice::ScopedStopFlag stopFlag (stopping);

    for (;;)
    {
        Job job;
        bool discovery = false;

        {
            std::unique_lock<std::mutex> lock (jobLock);
            jobWaiting.wait (lock, [this] {
                return stopping.load() || ! jobs.empty() || (! discoveryJobs.empty() && discoveryRunning < maxDiscoveryRunning);
            });

            if (stopping.load())
                return;

            // The device lane first: supervision must not wait behind asking strangers.
            auto& lane = jobs.empty() ? discoveryJobs : jobs;
            discovery = &lane == &discoveryJobs;
            job = std::move (lane.front());
            lane.pop_front();

            if (discovery)
                ++discoveryRunning;
        }

        auto completion = job();

        // What the job holds goes here, on the worker, while the completion still holds its
        // own references: the completion runs and dies on the message thread.
        job = nullptr;

        if (completion != nullptr)
            post (std::move (completion));

        if (discovery)
        {
            bool moreWaiting = false;

            {
                const std::lock_guard<std::mutex> lock (jobLock);
                --discoveryRunning;
                moreWaiting = ! discoveryJobs.empty();
            }

            // A worker may be waiting only because the lane was full.
            if (moreWaiting)
                jobWaiting.notify_one();
        }

        --outstanding;
    }
}

void DeviceWorkers::post (Completion completion)
{
    if (completion == nullptr)
        return;

    ++outstanding;

    bool wake = false;

    {
        const std::lock_guard<std::mutex> lock (completionLock);
        completions.push_back (std::move (completion));
        wake = ! collecting;
        collecting = true;
    }

    // The first result after a quiet spell is taken at once; while the timer collects, the
    // others wait for its next tick.
    if (wake)
        triggerAsyncUpdate();
}

void DeviceWorkers::stop()
{
    {
        const std::lock_guard<std::mutex> lock (jobLock);
        stopping = true;
    }

    jobWaiting.notify_all();

    for (auto& t : threads)
        if (t.joinable())
            t.join();

    threads.clear();

    std::deque<Job> waitingJobs, waitingDiscoveryJobs;

    {
        const std::lock_guard<std::mutex> lock (jobLock);
        waitingJobs.swap (jobs);
        waitingDiscoveryJobs.swap (discoveryJobs);
    }

    outstanding -= (int) (waitingJobs.size() + waitingDiscoveryJobs.size());
    waitingJobs.clear();
    waitingDiscoveryJobs.clear();

    cancelPendingUpdate();
    stopTimer();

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
    if (runCompletions())
        triggerAsyncUpdate();
    else if (! stopping.load() && ! isTimerRunning())
        startTimer (collectIntervalMs);
}

void DeviceWorkers::timerCallback()
{
    {
        // A worker runs at a lower priority and may be held up with the lock in its hand:
        // rather than wait for it, the next tick looks again.
        const std::unique_lock<std::mutex> lock (completionLock, std::try_to_lock);

        if (! lock.owns_lock())
            return;

        // Quiet: the next result wakes the loop itself.
        if (completions.empty() || stopping.load())
        {
            collecting = false;
            stopTimer();
            return;
        }
    }

    if (runCompletions())
        triggerAsyncUpdate();
}

bool DeviceWorkers::runCompletions()
{
    std::vector<Completion> batch;

    {
        // Not waited for, as in timerCallback: the collecting timer comes back for them.
        const std::unique_lock<std::mutex> lock (completionLock, std::try_to_lock);

        if (! lock.owns_lock())
            return false;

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

    if (stopping.load() || done < batch.size())
        return done < batch.size() && ! stopping.load();

    const std::unique_lock<std::mutex> lock (completionLock, std::try_to_lock);
    return lock.owns_lock() && ! completions.empty() && ! isTimerRunning();
}
