#include "LoopIdleMeter.h"

#include <atomic>
#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>

namespace
{
std::atomic<bool> watching { false };
pthread_t watched {};
std::atomic<long long> idleNanos { 0 };
std::atomic<long long> lastWaitEndNanos { 0 }, longestBusyNanos { 0 };

long long nowNanos()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

using PollFunction = int (*) (pollfd*, nfds_t, int);

PollFunction realPoll()
{
    static const auto function = reinterpret_cast<PollFunction> (dlsym (RTLD_NEXT, "poll"));
    return function;
}

// The event loop waits for input on its own descriptors; a wait for a connection to finish
// (POLLOUT) belongs to a callback and is busy time.
bool isLoopWait (const pollfd* fds, nfds_t count, int timeoutMs)
{
    if (timeoutMs == 0 || count == 0)
        return false;

    for (nfds_t i = 0; i < count; ++i)
        if ((fds[i].events & POLLOUT) != 0)
            return false;

    return true;
}
}

extern "C" int poll (pollfd* fds, nfds_t count, int timeoutMs)
{
    if (! watching.load (std::memory_order_relaxed) || ! pthread_equal (pthread_self(), watched) || ! isLoopWait (fds, count, timeoutMs))
        return realPoll() (fds, count, timeoutMs);

    const auto start = nowNanos();

    if (const auto lastEnd = lastWaitEndNanos.load(); lastEnd > 0 && start - lastEnd > longestBusyNanos.load())
        longestBusyNanos = start - lastEnd;

    const auto result = realPoll() (fds, count, timeoutMs);
    const auto end = nowNanos();
    idleNanos += end - start;
    lastWaitEndNanos = end;
    return result;
}

namespace LoopIdleMeter
{
void watchThisThread()
{
    watched = pthread_self();
    watching = true;
}

std::chrono::nanoseconds idleSoFar()
{
    return std::chrono::nanoseconds (idleNanos.load());
}

void resetLongestBusy()
{
    longestBusyNanos = 0;
}

std::chrono::nanoseconds longestBusySinceReset()
{
    return std::chrono::nanoseconds (longestBusyNanos.load());
}
}
