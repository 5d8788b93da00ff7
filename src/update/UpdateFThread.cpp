#include "update/UpdateFThread.h"

#include "update/W9FirmwareTransfer.h"

UpdateFThread::UpdateFThread (const juce::File& imageFile)
    : juce::Thread ("ZVK Firmware Update"), file (imageFile)
{
}

UpdateFThread::~UpdateFThread()
{
    stopTimer();

    // Never cut in the middle of a block: the transfer ends at the next block's start.
    stopRequest.request();
    waitForThreadToExit (-1);
}

void UpdateFThread::start (W9Device* w9, Listener* listener)
{
    device = w9;
    addListener (listener);

    // Set before the thread exists, so that no poll or reconnection of the registry can slip
    // in between the start and the transfer's first exchange.
    if (w9 != nullptr)
        w9->isUpdating = true;

    startTimer (reportIntervalMs);
    startThread();
}

void UpdateFThread::run()
{
    transferW9Firmware (device, file, progress, &stopRequest, &blocksSent, &failureReason);

    // The registry does not delete a device while it is updating, so the object is still
    // there unless it was gone before the transfer began.
    if (auto* w9 = device.get())
        w9->isUpdating = false;

    finished = true;
}

void UpdateFThread::timerCallback()
{
    if (! finished.load())
    {
        if (const auto percent = progress.load(); percent >= 0)
            listeners.notifyListeners ([this, percent] (Listener& l) { l.updateProgress (device, percent); });

        return;
    }

    reportEnd();
}

void UpdateFThread::finishNow()
{
    if (endReported)
        return;

    // Bounded by the device's timeouts: at most the rest of one block.
    waitForThreadToExit (-1);
    reportEnd();
}

void UpdateFThread::reportEnd()
{
    stopTimer();

    if (endReported)
        return;

    endReported = true;

    // The worker has nothing left to do but return.
    waitForThreadToExit (-1);

    auto* w9 = device.get();
    listeners.notifyListeners ([this, w9] (Listener& l) { l.updateFinished (w9, this); });
}
