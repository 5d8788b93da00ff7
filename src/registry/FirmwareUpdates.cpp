#include "registry/FirmwareUpdates.h"

#include "registry/DeviceIds.h"
#include "registry/DeviceTree.h"
#include "registry/EventLog.h"
#include "registry/UserDialogs.h"
#include "update/FailureReport.h"
#include "update/FirmwareFileFacts.h"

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

    versionWatches[device.getMacAddress()] = { node[FirmwareVersion].toString(), false };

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
    {
        FailureReport report (failedText);
        const auto why = thread != nullptr ? thread->getFailureReason() : juce::String();
        report.add (*device, why.isNotEmpty() ? why : juce::String ("the transfer did not end"));
        dialogs.showMessage ("ZVK Remote", report.getText());
    }

    recordOutcome (*device, node, worked, thread != nullptr ? thread->getFile() : juce::File());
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
    recordOutcome (*device, node, thread != nullptr && thread->succeeded(), thread != nullptr ? thread->getFile() : juce::File());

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

void FirmwareUpdates::recordOutcome (ZVKDevice& device, juce::ValueTree& node, bool worked, const juce::File& imageFile)
{
    if (! worked && node.isValid())
        node.setProperty (DeviceUpdateFailed_RO, true, nullptr);

    if (auto watch = versionWatches.find (device.getMacAddress()); watch != versionWatches.end())
        watch->second.ended = true;

    const juce::String message (worked ? "Firmware update complete" : "Firmware update failed");
    const auto file = imageFile != juce::File() ? " (" + FirmwareFileFacts::of (imageFile).nameAndCrc() + ")" : juce::String();

    eventLog.logEvent (device, message + file, worked ? EventLog::ordinary : EventLog::fault);
}

void FirmwareUpdates::deviceFiled (ZVKDevice& device)
{
    // A W9 back in its update mode has not restarted into the new firmware yet.
    if (device.isInUpdateMode)
        return;

    const auto watch = versionWatches.find (device.getMacAddress());

    if (watch == versionWatches.end() || ! watch->second.ended)
        return;

    const auto before = watch->second.before.isNotEmpty() ? watch->second.before : juce::String ("unknown");
    versionWatches.erase (watch);

    const auto after = ZVKDevice::versionText (device.getFirmwareVersion());
    eventLog.logEvent (device, "Firmware version " + (before == after ? after + " unchanged" : before + " -> " + after),
                       EventLog::ordinary);
}
