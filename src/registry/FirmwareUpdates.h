#pragma once

#include "update/BrowserDeviceFirmwareUpdater.h"
#include "update/W9FirmwareUpdater.h"

#include <map>

class DeviceTree;
class EventLog;

/** The registry's side of firmware updates: it owns the two updaters, hands them the devices
    the view asks to update, listens to every update thread and writes what comes back onto
    the devices' display nodes. Runs on the message thread.
*/
class FirmwareUpdates : private UpdateFThread::Listener,
                        private UpdateBrowserFThread::Listener
{
public:
    FirmwareUpdates (DeviceTree& registry, UserDialogs& dialogs, EventLog& eventLog);

    /** Waits for every running update to end. */
    ~FirmwareUpdates() override;

    /** DeviceWantsUpdate_RO was set true on node, the display node of device. */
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

private:
    void updateProgress (W9Device* device, int percent) override;
    void updateFinished (W9Device* device, UpdateFThread* thread) override;
    void updateProgress (BrowserDevice* device, const juce::String& section, int percent) override;
    void updateFinished (BrowserDevice* device, UpdateBrowserFThread* thread) override;

    /** A W9 did not take the request to restart into its update mode. */
    void updateModeRequestFailed (W9Device& device);

    /** Marks the node and logs the end of an update with the file it sent. */
    void recordOutcome (ZVKDevice& device, juce::ValueTree& node, bool worked, const juce::File& imageFile);

    /** The firmware version a device reported before its update, until it is back after it. */
    struct VersionWatch
    {
        juce::String before;
        bool ended = false;
    };

    std::map<juce::String, VersionWatch> versionWatches;   // by MAC text
    void leaveUpdateMode (ZVKDevice& device);

    DeviceTree& registry;
    UserDialogs& dialogs;
    EventLog& eventLog;
    W9FirmwareUpdater w9Updater { dialogs, *this };
    BrowserDeviceFirmwareUpdater browserUpdater { dialogs, *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUpdates)
};
