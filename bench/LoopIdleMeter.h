#pragma once

// How long the message thread has spent waiting in its event loop. The benchmark program
// defines poll() itself (LoopIdleMeter.cpp), so every wait of the loop passes through here;
// whatever time the thread spends outside those waits, it spent in callbacks.
#include <chrono>

namespace LoopIdleMeter
{
/** Marks the calling thread as the one whose waits are counted (the message thread). */
void watchThisThread();

/** Total time the watched thread has waited in its event loop so far. */
std::chrono::nanoseconds idleSoFar();

/** Starts a new search for the longest busy stretch. */
void resetLongestBusy();

/** The longest time the watched thread spent between two of its loop's waits since the last
    reset: how long it was busy at a stretch, whatever kept it (a callback, or waiting for a
    CPU in the middle of one). Time spent waiting for input is never counted.
*/
std::chrono::nanoseconds longestBusySinceReset();
}
