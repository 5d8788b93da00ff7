#pragma once

#include "update/BrowserDeviceFirmwareUpdater.h"
#include "update/W9FirmwareUpdater.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class DeviceTree;
class EventLog;

/** The bookkeeping of a registry's firmware updates, which its UpdateFlows hand on: it owns
    the two updaters, hands them the devices the view asks to update, listens to every update
    thread and writes what comes back onto the devices' registry nodes. Runs on the message
    thread.

    Quitting while transfers run ends each at its next safe point (endForQuit, endNow): the
    outcome is logged and stored like any other, and every W9 is told to leave its update mode
    before the program goes.
*/
class FirmwareUpdates : private UpdateFThread::Listener,
                        private UpdateBrowserFThread::Listener,
                        private juce::AsyncUpdater
{
public:
    FirmwareUpdates (DeviceTree& registry, UserDialogs& dialogs, EventLog& eventLog);

    /** Ends every update still running, as endNow does. */
    ~FirmwareUpdates() override;

    /** DeviceWantsUpdate_RO was set true on node, the copy of device's node the user changed. */
    void updateRequested (juce::ValueTree& node, ZVKDevice& device);

    /** A W9 was filed that runs its update mode. */
    void w9InUpdateMode (W9Device& device);

    W9FirmwareUpdater& getW9Updater() noexcept { return w9Updater; }
    BrowserDeviceFirmwareUpdater& getBrowserUpdater() noexcept { return browserUpdater; }

    static inline const juce::String failedText { FirmwareUpdater::failedText };

    /** A device was filed: once it is back after an update, its firmware version before and
        after goes into the event log.
    */
    void deviceFiled (ZVKDevice& device);

    //==============================================================================
    /** Transfers running now, of both kinds. */
    int getNumRunning() const;

    /** The program is quitting. No update starts any more; devices that wait to be updated
        are sent back as after a cancel (a W9 is told to leave its update mode); every running
        transfer is asked to stop at its next safe point (a W9 between two blocks, a browser
        device while its new image is staged or checked, never while its header table, CRC or
        final copy is being written). whenEnded runs on the
        message thread (at once when nothing runs) once every transfer has ended, its outcome
        logged and stored on the device's node, and every W9 has been told to leave its update
        mode. Meanwhile the message loop runs on; no box is shown any more.
    */
    void endForQuit (std::function<void()> whenEnded);

    /** The same without the message loop: asks the running transfers to stop, waits for each
        on this thread (bounded by its device's timeouts), records its end, and sends here
        every request to leave the update mode that a worker has not sent. Called by the
        registry once its workers have stopped, before any device object goes.
    */
    void endNow();

    /** Asks every running transfer to stop at its next safe point; returns at once. */
    void stopTransfers();

    bool isQuitting() const noexcept { return quitting; }

    /** Requests to leave the update mode handed to a worker and not back yet. */
    int getNumLeavesInHand() const noexcept { return (int) leaves.size(); }

private:
    void updateProgress (W9Device* device, int percent) override;
    void updateFinished (W9Device* device, UpdateFThread* thread) override;
    void updateProgress (BrowserDevice* device, const juce::String& section, int percent) override;
    void updateFinished (BrowserDevice* device, UpdateBrowserFThread* thread) override;

    /** A W9 did not take the request to restart into its update mode. */
    void updateModeRequestFailed (W9Device& device);

    /** How an update ended. */
    enum class Outcome
    {
        complete,
        failed,
        stopped   // at a safe point, as the program quit
    };

    /** Marks the node and logs the end of an update with the file it sent; detail ends a
        stopped update's entry.
    */
    void recordOutcome (ZVKDevice& device, juce::ValueTree& node, Outcome outcome, const juce::File& imageFile,
                        const juce::String& detail = {});

    /** The firmware version a device reported before its update, until it is back after it. */
    struct VersionWatch
    {
        juce::String before;
        bool ended = false;
    };

    std::map<juce::String, VersionWatch> versionWatches;   // by MAC text
    void leaveUpdateMode (ZVKDevice& device);

    /** Sends the request to leave the update mode on this thread; once quitting, the node
        then says the device is out of its update mode.
    */
    void leaveNow (ZVKDevice& device);

    /** Tells whoever waits for the quit, once nothing runs and every leave request is out. */
    void handleAsyncUpdate() override;

    struct LeaveRequest;

    DeviceTree& registry;
    UserDialogs& dialogs;
    EventLog& eventLog;
    W9FirmwareUpdater w9Updater { dialogs, *this };
    BrowserDeviceFirmwareUpdater browserUpdater { dialogs, *this };

    bool quitting = false;
    std::function<void()> quitEnded;
    std::vector<std::shared_ptr<LeaveRequest>> leaves;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUpdates)
};
