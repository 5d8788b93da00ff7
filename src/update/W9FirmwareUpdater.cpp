#include "update/W9FirmwareUpdater.h"

#include "registry/UserDialogs.h"
#include "update/W9FirmwareTransfer.h"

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

bool W9FirmwareUpdater::acceptImageFile (const juce::File& imageFile)
{
    const auto problem = whyW9FirmwareFileIsUnusable (imageFile);

    if (problem.isEmpty())
        return true;

    dialogs.showMessage ("ZVK Remote", "The file " + imageFile.getFileName().quoted() + " " + problem + ". Nothing was sent to the device.");
    return false;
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
