#pragma once

#include "update/FirmwareUpdater.h"
#include "update/UpdateFThread.h"

#include <functional>

/** Updates W9s: a W9 is ready once it has restarted into its update mode and come back; the
    updates start when every requested W9 is ready (or at once for a W9 that came back in
    update mode unasked). Each W9 is told to leave its update mode when its update ends.
*/
class W9FirmwareUpdater : public FirmwareUpdater,
                          public UpdateFThread::Listener,
                          private juce::AsyncUpdater
{
public:
    /** registry is the second listener of every thread started. */
    W9FirmwareUpdater (UserDialogs& dialogs, UpdateFThread::Listener& registry);

    /** Waits for every running transfer to end. */
    ~W9FirmwareUpdater() override;

    bool allDevicesReady() const override;

    /** Forgets the device and its thread and tells the W9 to leave its update mode. */
    void updateFinished (W9Device* device, UpdateFThread* thread) override;

    /** How a W9 is told to leave its update mode. Without one it is told at once, on the
        calling thread; the registry sends it from a worker instead, since a poll or an editor
        page may hold the connection for up to its timeouts.
    */
    using UpdateModeLeaver = std::function<void (W9Device&)>;
    void setUpdateModeLeaver (UpdateModeLeaver leaver) { leaveUpdateMode = std::move (leaver); }

    int getNumThreads() const noexcept { return threads.size(); }

    int getNumRunning() const override;
    void stopTransfers() override;
    void finishTransfersNow() override;

protected:
    void startThread (ZVKDevice& device, const juce::File& imageFile) override;
    void finishDevice (ZVKDevice* device) override;
    bool isTransferring (const ZVKDevice& device) const override;

    /** What is plainly not a W9 image is refused before anything is sent; a file of another
        size than one image is asked about.
    */
    void checkImageFile (const juce::File& imageFile, const Batch& batch, std::function<void (bool)> proceed) override;

private:
    void handleAsyncUpdate() override;

    UpdateFThread::Listener& registry;
    juce::OwnedArray<UpdateFThread> threads, retired;
    UpdateModeLeaver leaveUpdateMode;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (W9FirmwareUpdater)
};
