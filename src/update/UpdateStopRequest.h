#pragma once

#include <atomic>

/** Asks a running firmware transfer, from any thread, to stop at its next safe point, and tells
    afterwards whether it stopped for that.

    A transfer looks at it only where stopping leaves its device as a lost connection would: a
    W9 between two blocks, a browser device while its new image is being staged or read back
    for its CRC. Writing a browser device's header table and CRC and copying its image to the
    final area run to their end.
*/
class UpdateStopRequest
{
public:
    void request() noexcept { requested = true; }
    bool isRequested() const noexcept { return requested.load(); }

    /** The transfer stopped here for the request. */
    void markHonoured() noexcept { honoured = true; }
    bool wasHonoured() const noexcept { return honoured.load(); }

    /** Marks the request honoured, if there is one; true when the transfer must stop. */
    static bool stopHere (UpdateStopRequest* stop) noexcept
    {
        if (stop == nullptr || ! stop->isRequested())
            return false;

        stop->markHonoured();
        return true;
    }

private:
    std::atomic<bool> requested { false }, honoured { false };
};
