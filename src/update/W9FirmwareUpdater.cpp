#include "update/W9FirmwareUpdater.h"

#include "registry/UserDialogs.h"
#include "update/FailureReport.h"
#include "update/W9FirmwareTransfer.h"
#include "update/W9ImageCheck.h"

W9FirmwareUpdater::W9FirmwareUpdater (UserDialogs& d, UpdateFThread::Listener& r)
    : FirmwareUpdater (d), registry (r)
{
}

W9FirmwareUpdater::~W9FirmwareUpdater()
{
    cancelPendingUpdate();
    retired.clear();
    threads.clear();
}

bool W9FirmwareUpdater::allDevicesReady() const
{
    if (requested.isEmpty())
        return true;

    return readyMatchesRequested();
}

void W9FirmwareUpdater::startThread (ZVKDevice& device, const juce::File& imageFile)
{
    auto* w9 = dynamic_cast<W9Device*> (&device);

    if (w9 == nullptr)
    {
        forgetDevice (&device);
        return;
    }

    auto* thread = threads.add (new UpdateFThread (imageFile));
    thread->addListener (this);
    thread->start (w9, &registry);
}

void W9FirmwareUpdater::checkImageFile (const juce::File& imageFile, const Batch& batch, std::function<void (bool)> proceed)
{
    const auto check = W9ImageCheck::of (imageFile);

    if (check.verdict == W9ImageCheck::Verdict::send)
    {
        proceed (true);
        return;
    }

    if (check.verdict == W9ImageCheck::Verdict::refuse)
    {
        FailureReport report (failedText);

        for (auto& r : batch)
            if (auto* device = r.device.get())
                report.add (*device, "the file " + check.facts.describe() + " was refused. " + check.reason);

        report.addNote ("Nothing was sent to the device.");
        dialogs.showMessage ("ZVK Remote", report.getText());
        proceed (false);
        return;
    }

    juce::StringArray devices;

    for (auto& r : batch)
        if (auto* device = r.device.get())
            devices.add ("  " + FailureReport::describe (*device));

    dialogs.askTwoButtons ("ZVK Remote",
                           "Send " + check.facts.describe() + " to these W9s?\n" + devices.joinIntoString ("\n") + "\n\n" + check.reason,
                           "Send", "Cancel", std::move (proceed));
}

void W9FirmwareUpdater::finishDevice (ZVKDevice* device)
{
    updateFinished (dynamic_cast<W9Device*> (device), nullptr);
}

void W9FirmwareUpdater::updateFinished (W9Device* device, UpdateFThread* thread)
{
    forgetDevice (device);

    if (const int index = threads.indexOf (thread); index >= 0)
    {
        // The thread is still walking its listeners: it goes once the walk is over.
        retired.add (threads.removeAndReturn (index));
        triggerAsyncUpdate();
    }

    if (device == nullptr)
        return;

    if (leaveUpdateMode)
        leaveUpdateMode (*device);
    else if (device->isConnected())
        device->setUpdateMode (false);
}

bool W9FirmwareUpdater::isTransferring (const ZVKDevice& device) const
{
    for (auto* thread : threads)
        if (thread->getDevice() == &device)
            return true;

    return false;
}

void W9FirmwareUpdater::stopTransfers()
{
    for (auto* thread : threads)
        thread->stopAtSafePoint();
}

int W9FirmwareUpdater::getNumRunning() const
{
    int n = 0;

    for (auto* thread : threads)
        n += thread->hasReportedEnd() ? 0 : 1;

    return n;
}

void W9FirmwareUpdater::finishTransfersNow()
{
    // Each end the thread tells takes it out of the list.
    juce::Array<UpdateFThread*> running;

    for (auto* thread : threads)
        running.add (thread);

    for (auto* thread : running)
        if (threads.contains (thread))
            thread->finishNow();
}

void W9FirmwareUpdater::handleAsyncUpdate()
{
    retired.clear();
}
