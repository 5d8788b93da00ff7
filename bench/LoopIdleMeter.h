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
}
