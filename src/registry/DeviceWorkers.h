#pragma once

#include "base/JuceCore.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

/** The registry's device exchanges off the message thread: a bounded pool of worker threads,
    and a queue that brings each job's result back to the message thread.

    A job runs on a worker and returns a completion (or nothing), which then runs on the
    message thread. Only completions may touch the registry's trees. A job's captures are
    released on the worker before its completion can run, and the completion is destroyed on
    the message thread, so that an object a job keeps alive never dies on a worker.

    Jobs come in two lanes. The device lane (polls, reconnects, the user's writes and
    transfers) goes first, and may use every worker. The discovery lane (asking devices not
    known yet who they are) gets a worker only when no device job waits, and never more than
    maxDiscoveryRunning of them at once: a flood of answers from hosts that never reply cannot
    hold the workers that supervision needs.

    Stopping makes every connect of the workers give up at once; exchanges already under way
    end within their receive timeout. Completions that have not run by then are dropped.
*/
class DeviceWorkers : private juce::AsyncUpdater,
                      private juce::Timer
{
public:
    using Completion = std::function<void()>;
    using Job = std::function<Completion()>;

    enum class Lane
    {
        device,
        discovery
    };

    /** At most this many exchanges (connects included) run at a time. */
    static constexpr int defaultNumThreads = 64;

    /** Of those, at most this many for the discovery lane. */
    static constexpr int defaultMaxDiscoveryRunning = 32;

    explicit DeviceWorkers (int numThreads = defaultNumThreads, int maxDiscoveryRunning = defaultMaxDiscoveryRunning);
    ~DeviceWorkers() override;

    /** Queues a job in its lane; ignored once stopped. */
    void run (Job job, Lane lane = Lane::device);

    /** Queues many jobs at once, in their order (a supervision round): one hand-over to the
        workers instead of one per job.
    */
    void runAll (std::vector<Job> batch);

    /** Queues work for the message thread alone; callable from any thread. */
    void post (Completion completion);

    /** Ends all work: waiting jobs are dropped, running connects give up, and this waits for
        the running jobs to return. Call on the message thread.
    */
    void stop();

    bool isStopping() const noexcept { return stopping.load(); }

    /** Jobs queued or running, and completions not yet run; lets tests and the benchmark wait. */
    int getNumOutstanding() const noexcept { return outstanding.load(); }

    /** Jobs of a lane that wait for a worker. */
    int getNumWaiting (Lane lane) const;

    /** Discovery jobs running now. */
    int getNumDiscoveryRunning() const;

    /** A message-thread callback runs completions for at most this long before it lets the
        message loop go on with other events.
    */
    static constexpr double completionSliceMs = 4.0;

    /** Workers run this much nicer than the thread that made them: the window's thread must
        not wait behind a plant's worth of polls for a CPU.
    */
    static constexpr int workerNiceness = 10;

    /** While results keep coming, they are taken this often rather than one wake-up of the
        message loop each: a plant's round of polls ends in a stream of them.
    */
    static constexpr int collectIntervalMs = 10;

private:
    void handleAsyncUpdate() override;
    void timerCallback() override;

    /** Runs the waiting completions for one slice; true when some are left. */
    bool runCompletions();
    void work();

    std::atomic<bool> stopping { false };
    std::atomic<int> outstanding { 0 };
    std::mutex completionLock;
    std::vector<Completion> completions;
    bool collecting = false;   // a wake-up is asked for or the collecting timer runs

    // A job wakes one idle worker: a pool that woke all of them for every job kept the
    // message thread busy with a whole plant's polls.
    mutable std::mutex jobLock;
    std::condition_variable jobWaiting;
    std::deque<Job> jobs, discoveryJobs;
    const int maxDiscoveryRunning;
    int discoveryRunning = 0;
    std::vector<std::thread> threads;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceWorkers)
};
