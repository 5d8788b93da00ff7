#include "registry/FirmwareUpdates.h"

#include "registry/DeviceIds.h"
#include "registry/DeviceTree.h"
#include "registry/EventLog.h"
#include "registry/UserDialogs.h"

using namespace DeviceIds;

FirmwareUpdates::FirmwareUpdates (DeviceTree& r, UserDialogs& d, EventLog& log)
    : registry (r), dialogs (d), eventLog (log)
{
    w9Updater.setUpdateModeLeaver ([this] (W9Device& device) { leaveUpdateMode (device); });
}

FirmwareUpdates::~FirmwareUpdates() = default;

//==============================================================================
void FirmwareUpdates::updateRequested (juce::ValueTree& node, ZVKDevice& device)
{
    // A new attempt: the mark of an earlier failure has said what it had to say.
    node.removeProperty (DeviceUpdateFailed_RO, nullptr);

    // The node answers to the device's kind by name; only real device objects get updated.
    if (device.getTypeName() == Browser.toString())
    {
        node.removeProperty (DeviceWantsUpdate_RO, nullptr);
        node.setProperty (DeviceOpen_RO, false, nullptr);

        if (auto* browser = dynamic_cast<BrowserDevice*> (&device))
        {
            browserUpdater.requestUpdate (*browser);
            browserUpdater.deviceReady (*browser);
        }
    }
    else if (device.getTypeName() == W9.toString())
    {
        node.setProperty (DeviceOpen_RO, false, nullptr);
        auto* w9 = dynamic_cast<W9Device*> (&device);

        if (w9 == nullptr)
            return;

        w9Updater.requestUpdate (*w9);

        // The request waits for the W9's connection, which a poll or an editor page may hold
        // for up to its timeouts: it leaves from a worker.
        auto owner = registry.getSharedDevice (w9->getMacAddress());

        if (owner.get() != w9)
        {
            updateModeRequestFailed (*w9);
            return;
        }

        registry.getWorkers().run ([this, owner]() -> DeviceWorkers::Completion {
            const bool sent = owner->setUpdateMode (true);

            return [this, owner, sent] {
                if (! sent)
                    if (auto* requested = dynamic_cast<W9Device*> (owner.get()))
                        updateModeRequestFailed (*requested);
            };
        });
    }
}

void FirmwareUpdates::updateModeRequestFailed (W9Device& device)
{
    // A W9 that never hears the request would never come back in update mode, and every
    // other requested W9 would wait for it for good.
    w9Updater.withdrawRequest (device);

    if (auto node = registry.findDisplayNode (device.getMacAddress()); node.isValid())
        node.removeProperty (DeviceWantsUpdate_RO, nullptr);

    eventLog.logEvent (device, "Update mode request failed", EventLog::fault);

    // The others may have come back in update mode meanwhile and waited only for this one.
    if (w9Updater.getNumReady() > 0 && w9Updater.allDevicesReady())
        w9Updater.startUpdates();
}

void FirmwareUpdates::w9InUpdateMode (W9Device& device)
{
    w9Updater.deviceReady (device);
}

//==============================================================================
void FirmwareUpdates::updateProgress (W9Device* device, int percent)
{
    if (device == nullptr)
        return;

    if (auto node = registry.findDisplayNode (device->getMacAddress()); node.isValid())
    {
        node.removeProperty (DeviceUpdateFailed_RO, nullptr);
        node.setProperty (DeviceUpdateProgress_RO, percent, nullptr);
    }
}

void FirmwareUpdates::updateFinished (W9Device* device, UpdateFThread* thread)
{
    if (device == nullptr)
        return;

    auto node = registry.findDisplayNode (device->getMacAddress());

    if (node.isValid())
        node.removeProperty (DeviceUpdateProgress_RO, nullptr);

    const bool worked = thread != nullptr && thread->succeeded();

    // A transfer that failed must never read as complete: the W9 may hold half an image.
    if (worked && node.isValid())
        node.setProperty (DeviceUpdateComplete_RO, true, nullptr);

    if (! worked)
        dialogs.showMessage ("ZVK Remote", failedText);

    recordOutcome (*device, node, worked);
}

void FirmwareUpdates::updateProgress (BrowserDevice* device, const juce::String& section, int percent)
{
    if (device == nullptr)
        return;

    if (auto node = registry.findDisplayNode (device->getMacAddress()); node.isValid())
    {
        node.removeProperty (DeviceUpdateFailed_RO, nullptr);
        node.setProperty (DeviceUpdateProgress_RO, percent, nullptr);
        node.setProperty (DeviceUpdateSection_RO, section, nullptr);
    }
}

void FirmwareUpdates::updateFinished (BrowserDevice* device, UpdateBrowserFThread* thread)
{
    if (device == nullptr)
        return;

    auto node = registry.findDisplayNode (device->getMacAddress());

    if (node.isValid())
    {
        node.removeProperty (DeviceUpdateProgress_RO, nullptr);
        node.removeProperty (DeviceUpdateSection_RO, nullptr);
        node.setProperty (DeviceInUpdateMode_RO, true, nullptr);
    }

    // The thread has shown the failure box itself.
    recordOutcome (*device, node, thread != nullptr && thread->succeeded());

    leaveUpdateMode (*device);
}

void FirmwareUpdates::leaveUpdateMode (ZVKDevice& device)
{
    auto owner = registry.getSharedDevice (device.getMacAddress());

    // A device the registry does not hold could be gone before a worker got to it.
    if (owner.get() != &device)
    {
        if (device.isConnected())
            device.setUpdateMode (false);

        return;
    }

    // Sent from a worker: a poll or an editor may hold the connection for up to its timeouts.
    registry.getWorkers().run ([owner]() -> DeviceWorkers::Completion {
        if (owner->isConnected())
            owner->setUpdateMode (false);

        // Released on the message thread, where the registry may have let go of it.
        return [owner] {};
    });
}

void FirmwareUpdates::recordOutcome (ZVKDevice& device, juce::ValueTree& node, bool worked)
{
    if (! worked && node.isValid())
        node.setProperty (DeviceUpdateFailed_RO, true, nullptr);

    eventLog.logEvent (device, worked ? "Firmware update complete" : "Firmware update failed",
                       worked ? EventLog::ordinary : EventLog::fault);
}
