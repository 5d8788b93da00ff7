#include "update/FirmwareUpdates.h"

#include "registry/DeviceIds.h"
#include "registry/DeviceTree.h"
#include "registry/EventLog.h"
#include "registry/UserDialogs.h"
#include "update/FailureReport.h"
#include "update/FirmwareFileFacts.h"
#include "update/W9FirmwareTransfer.h"

#include <algorithm>

using namespace DeviceIds;

FirmwareUpdates::FirmwareUpdates (DeviceTree& r, UserDialogs& d, EventLog& log)
    : registry (r), dialogs (d), eventLog (log)
{
    w9Updater.setUpdateModeLeaver ([this] (W9Device& device) { leaveUpdateMode (device); });
}

FirmwareUpdates::~FirmwareUpdates()
{
    endNow();
    cancelPendingUpdate();
}

//==============================================================================
void FirmwareUpdates::updateRequested (juce::ValueTree& node, ZVKDevice& device)
{
    // The program is on its way out: nothing new starts, and no W9 is sent into its update mode.
    if (quitting)
    {
        node.removeProperty (DeviceWantsUpdate_RO, nullptr);
        return;
    }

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

    if (auto node = registry.findDeviceNode (device.getMacAddress()); node.isValid())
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

    if (auto node = registry.findDeviceNode (device->getMacAddress()); node.isValid())
    {
        node.removeProperty (DeviceUpdateFailed_RO, nullptr);
        node.setProperty (DeviceUpdateProgress_RO, percent, nullptr);
    }
}

void FirmwareUpdates::updateFinished (W9Device* device, UpdateFThread* thread)
{
    if (device == nullptr)
        return;

    auto node = registry.findDeviceNode (device->getMacAddress());

    if (node.isValid())
        node.removeProperty (DeviceUpdateProgress_RO, nullptr);

    const auto outcome = thread != nullptr && thread->succeeded() ? Outcome::complete
        : thread != nullptr && thread->wasStopped()               ? Outcome::stopped
                                                                  : Outcome::failed;

    // A transfer that failed must never read as complete: the W9 may hold half an image.
    if (outcome == Outcome::complete && node.isValid())
        node.setProperty (DeviceUpdateComplete_RO, true, nullptr);

    // Once the program is quitting a box would only flash up; the end is logged.
    if (outcome == Outcome::failed && ! quitting)
    {
        FailureReport report (failedText);
        const auto why = thread != nullptr ? thread->getFailureReason() : juce::String();
        report.add (*device, why.isNotEmpty() ? why : juce::String ("the transfer did not end"));
        dialogs.showMessage ("ZVK Remote", report.getText());
    }

    const auto blocks = thread != nullptr ? thread->getBlocksSent() : 0;
    recordOutcome (*device, node, outcome, thread != nullptr ? thread->getFile() : juce::File(),
                   "after " + juce::String (blocks) + " of " + juce::String (W9FirmwareImage::blockCount) + " blocks");
    triggerAsyncUpdate();
}

void FirmwareUpdates::updateProgress (BrowserDevice* device, const juce::String& section, int percent)
{
    if (device == nullptr)
        return;

    if (auto node = registry.findDeviceNode (device->getMacAddress()); node.isValid())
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

    auto node = registry.findDeviceNode (device->getMacAddress());

    if (node.isValid())
    {
        node.removeProperty (DeviceUpdateProgress_RO, nullptr);
        node.removeProperty (DeviceUpdateSection_RO, nullptr);
        node.setProperty (DeviceInUpdateMode_RO, true, nullptr);
    }

    // The thread has shown the failure box itself.
    const auto outcome = thread != nullptr && thread->succeeded() ? Outcome::complete
        : thread != nullptr && thread->wasStopped()               ? Outcome::stopped
                                                                  : Outcome::failed;
    recordOutcome (*device, node, outcome, thread != nullptr ? thread->getFile() : juce::File(),
                   "before the new image was stored");

    leaveUpdateMode (*device);
    triggerAsyncUpdate();
}

//==============================================================================
/** One request to leave the update mode, handed to a worker. Whoever takes it first sends
    it: the worker, or, if the workers stopped before it got there, the registry on its way out.
*/
struct FirmwareUpdates::LeaveRequest
{
    explicit LeaveRequest (std::shared_ptr<ZVKDevice> d) : device (std::move (d)) {}

    /** Sends it unless it was taken before; true when this call took it. */
    bool take()
    {
        if (taken.exchange (true))
            return false;

        sent = device->isConnected() && device->setUpdateMode (false);
        return true;
    }

    std::shared_ptr<ZVKDevice> device;
    std::atomic<bool> taken { false }, sent { false };
};

void FirmwareUpdates::leaveUpdateMode (ZVKDevice& device)
{
    auto owner = registry.getSharedDevice (device.getMacAddress());

    // A device the registry does not hold could be gone before a worker got to it; once the
    // workers have stopped, nothing queued there would ever go out.
    if (owner.get() != &device || registry.getWorkers().isStopping())
    {
        leaveNow (device);
        return;
    }

    auto request = std::make_shared<LeaveRequest> (std::move (owner));
    leaves.push_back (request);

    // Sent from a worker: a poll or an editor may hold the connection for up to its timeouts.
    registry.getWorkers().run ([this, request]() -> DeviceWorkers::Completion {
        request->take();

        // The device is released on the message thread, where the registry may have let go of it.
        return [this, request] {
            leaves.erase (std::remove (leaves.begin(), leaves.end(), request), leaves.end());

            if (request->sent && quitting)
                if (auto node = registry.findDeviceNode (request->device->getMacAddress()); node.isValid())
                    node.setProperty (DeviceInUpdateMode_RO, false, nullptr);

            triggerAsyncUpdate();
        };
    });
}

void FirmwareUpdates::leaveNow (ZVKDevice& device)
{
    const bool sent = device.isConnected() && device.setUpdateMode (false);

    // Stored so: the device is on its way out of its update mode as the program goes.
    if (sent && quitting)
        if (auto node = registry.findDeviceNode (device.getMacAddress()); node.isValid())
            node.setProperty (DeviceInUpdateMode_RO, false, nullptr);
}

void FirmwareUpdates::recordOutcome (ZVKDevice& device, juce::ValueTree& node, Outcome outcome, const juce::File& imageFile,
                                     const juce::String& detail)
{
    if (outcome != Outcome::complete && node.isValid())
        node.setProperty (DeviceUpdateFailed_RO, true, nullptr);

    if (auto watch = versionWatches.find (device.getMacAddress()); watch != versionWatches.end())
        watch->second.ended = true;

    const auto message = outcome == Outcome::complete ? juce::String ("Firmware update complete")
        : outcome == Outcome::failed                  ? juce::String ("Firmware update failed")
                                                      : "Firmware update stopped " + detail + ": the program quit";

    const auto file = imageFile != juce::File() ? " (" + FirmwareFileFacts::of (imageFile).nameAndCrc() + ")" : juce::String();

    eventLog.logEvent (device, message + file, outcome == Outcome::complete ? EventLog::ordinary : EventLog::fault);
}

//==============================================================================
int FirmwareUpdates::getNumRunning() const
{
    return w9Updater.getNumRunning() + browserUpdater.getNumRunning();
}

void FirmwareUpdates::stopTransfers()
{
    w9Updater.stopTransfers();
    browserUpdater.stopTransfers();
}

void FirmwareUpdates::endForQuit (std::function<void()> whenEnded)
{
    quitting = true;
    quitEnded = std::move (whenEnded);

    w9Updater.close();
    browserUpdater.close();
    stopTransfers();

    // Nothing may be running at all.
    handleAsyncUpdate();
}

void FirmwareUpdates::endNow()
{
    quitting = true;

    w9Updater.close();
    browserUpdater.close();
    stopTransfers();

    // Each end is recorded as it comes, and each W9 told to leave its update mode.
    w9Updater.finishTransfersNow();
    browserUpdater.finishTransfersNow();

    // What the workers did not get to goes out here.
    for (auto& request : leaves)
    {
        request->take();

        if (request->sent)
            if (auto node = registry.findDeviceNode (request->device->getMacAddress()); node.isValid())
                node.setProperty (DeviceInUpdateMode_RO, false, nullptr);
    }

    leaves.clear();
}

void FirmwareUpdates::handleAsyncUpdate()
{
    if (quitEnded == nullptr || getNumRunning() > 0 || ! leaves.empty())
        return;

    auto whenEnded = std::move (quitEnded);
    quitEnded = nullptr;
    whenEnded();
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
