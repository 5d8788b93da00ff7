#include "registry/DeviceWorkers.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
/** Waits (off the message loop) until pred is true or timeoutMs have passed. */
bool waitFor (const std::function<bool()>& pred, int timeoutMs)
{
    for (int i = 0; i < timeoutMs && ! pred(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    return pred();
}

/** Jobs that hold their worker until released, as probes of hosts that never answer do. */
struct HeldJobs
{
    std::mutex lock;
    std::condition_variable released;
    bool open = false;
    std::atomic<int> running { 0 }, peak { 0 }, done { 0 };

    DeviceWorkers::Job make()
    {
        return [this]() -> DeviceWorkers::Completion {
            const auto now = ++running;
            int seen = peak.load();

            while (now > seen && ! peak.compare_exchange_weak (seen, now))
            {
            }

            {
                std::unique_lock<std::mutex> l (lock);
                released.wait_for (l, std::chrono::seconds (10), [this] { return open; });
            }

            --running;
            ++done;
            return {};
        };
    }

    void release()
    {
        {
            const std::lock_guard<std::mutex> l (lock);
            open = true;
        }

        released.notify_all();
    }
};
}

//==============================================================================
TEST (DeviceWorkersTest, DiscoveryJobsTakeAtMostTheirShareOfTheWorkersAndOtherWorkGoesPastThem)
{
    DeviceWorkers workers (4, 2);
    HeldJobs probes;

    for (int i = 0; i < 6; ++i)
        workers.run (probes.make(), DeviceWorkers::Lane::discovery);

    ASSERT_TRUE (waitFor ([&] { return probes.running.load() == 2; }, 5000));

    // Polls, reconnects and the user's writes queued behind the probes run at once.
    std::atomic<int> polls { 0 };

    for (int i = 0; i < 5; ++i)
        workers.run ([&polls]() -> DeviceWorkers::Completion {
            ++polls;
            return {};
        });

    EXPECT_TRUE (waitFor ([&] { return polls.load() == 5; }, 5000));
    EXPECT_EQ (probes.running.load(), 2);
    EXPECT_EQ (probes.done.load(), 0);
    EXPECT_EQ (workers.getNumWaiting (DeviceWorkers::Lane::discovery), 4);

    probes.release();
    EXPECT_TRUE (waitFor ([&] { return probes.done.load() == 6; }, 5000));
    EXPECT_EQ (probes.peak.load(), 2);
    EXPECT_EQ (workers.getNumWaiting (DeviceWorkers::Lane::discovery), 0);
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return workers.getNumOutstanding() == 0; }, 5000));
}

TEST (DeviceWorkersTest, StoppingDropsTheDiscoveryJobsStillWaiting)
{
    HeldJobs probes;
    std::atomic<int> completions { 0 };

    {
        DeviceWorkers workers (2, 1);

        for (int i = 0; i < 5; ++i)
            workers.run (probes.make(), DeviceWorkers::Lane::discovery);

        ASSERT_TRUE (waitFor ([&] { return probes.running.load() == 1; }, 5000));
        EXPECT_EQ (workers.getNumOutstanding(), 5);

        std::thread releaser ([&] {
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
            probes.release();
        });

        workers.stop();
        releaser.join();
        EXPECT_EQ (workers.getNumOutstanding(), 0);
    }

    EXPECT_EQ (probes.done.load(), 1);
}
