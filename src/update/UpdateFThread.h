#pragma once

#include "comms/DeviceRef.h"
#include "comms/Notifier.h"
#include "comms/W9Device.h"
#include "update/UpdateStopRequest.h"

#include <atomic>

/** The thread that sends one firmware image to one W9, and reports how far it has come.

    The transfer runs on the thread; everything else (the listeners, the 50 ms progress
    timer) runs on the message thread. The two share only atomics.
*/
class UpdateFThread : public juce::Thread,
                      private juce::Timer
{
public:
    /** Told on the message thread, the last added listener first. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** percent: 0 to 100 while the image goes out. */
        virtual void updateProgress (W9Device*, int /*percent*/) {}

        /** The transfer has ended; device is null when the device object is gone. */
        virtual void updateFinished (W9Device*, UpdateFThread*) {}
    };

    /** The thread is not started. */
    explicit UpdateFThread (const juce::File& imageFile);

    /** A transfer still running stops at its next safe point (the end of a block), and this
        waits for that; the listeners are not told (see finishNow).
    */
    ~UpdateFThread() override;

    /** Starts the transfer to device, with listener added to the listeners. */
    void start (W9Device* device, Listener* listener);

    void addListener (Listener* listener) { listeners.addListener (listener); }
    void removeListener (Listener* listener) { listeners.removeListener (listener); }

    /** Asks the transfer to stop after the block it is sending; returns at once. */
    void stopAtSafePoint() { stopRequest.request(); }

    /** Waits for the transfer to end (at its next safe point, if one was asked for) and tells
        the listeners now, on this thread, unless they have been told already. For when the
        message loop will not run again (quitting).
    */
    void finishNow();

    /** Whether the end has been told to the listeners. */
    bool hasReportedEnd() const noexcept { return endReported; }

    /** 0 to 100 while running, -1 after a transfer that worked, -2 after one that failed. */
    int getProgress() const noexcept { return progress.load(); }

    /** True once the transfer has ended and it worked. */
    bool succeeded() const noexcept { return finished.load() && progress.load() == -1; }

    /** True once the transfer has ended because it was asked to stop. */
    bool wasStopped() const noexcept { return finished.load() && stopRequest.wasHonoured(); }

    /** The blocks the device has taken so far. */
    int getBlocksSent() const noexcept { return blocksSent.load(); }

    W9Device* getDevice() const noexcept { return device.get(); }
    const juce::File& getFile() const noexcept { return file; }

    /** Why a transfer that ended failed, for the user ("it stopped answering at block 10..."). */
    juce::String getFailureReason() const { return finished.load() ? failureReason : juce::String(); }

    static constexpr int reportIntervalMs = 50;

private:
    void run() override;
    void timerCallback() override;
    void reportEnd();

    const juce::File file;
    DeviceRef<W9Device> device;
    std::atomic<int> progress { 0 }, blocksSent { 0 };
    juce::String failureReason;   // written by the thread before finished is set
    std::atomic<bool> finished { false };
    UpdateStopRequest stopRequest;
    bool endReported = false;
    Notifier<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateFThread)
};
