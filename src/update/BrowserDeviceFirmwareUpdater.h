#pragma once

#include "update/FirmwareUpdater.h"
#include "update/UpdateBrowserFThread.h"

/** Updates browser devices: they are ready as soon as they are asked for, so the
    confirmation follows the request at once.
*/
class BrowserDeviceFirmwareUpdater : public FirmwareUpdater,
                                     public UpdateBrowserFThread::Listener,
                                     private juce::AsyncUpdater
{
public:
    /** registry is the second listener of every thread started. */
    BrowserDeviceFirmwareUpdater (UserDialogs& dialogs, UpdateBrowserFThread::Listener& registry);

    /** Waits for every running flash procedure to end. */
    ~BrowserDeviceFirmwareUpdater() override;

    bool allDevicesReady() const override;

    /** Forgets the device and its thread. */
    void updateFinished (BrowserDevice* device, UpdateBrowserFThread* thread) override;

    int getNumThreads() const noexcept { return threads.size(); }

    int getNumRunning() const override;
    void stopTransfers() override;
    void finishTransfersNow() override;

protected:
    void startThread (ZVKDevice& device, const juce::File& imageFile) override;
    void finishDevice (ZVKDevice* device) override;
    bool isTransferring (const ZVKDevice& device) const override;

private:
    void handleAsyncUpdate() override;

    UpdateBrowserFThread::Listener& registry;
    juce::OwnedArray<UpdateBrowserFThread> threads, retired;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserDeviceFirmwareUpdater)
};
