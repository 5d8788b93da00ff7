#include "update/BrowserDeviceFirmwareUpdater.h"

BrowserDeviceFirmwareUpdater::BrowserDeviceFirmwareUpdater (UserDialogs& d, UpdateBrowserFThread::Listener& r)
    : FirmwareUpdater (d), registry (r)
{
}

BrowserDeviceFirmwareUpdater::~BrowserDeviceFirmwareUpdater()
{
    cancelPendingUpdate();
    retired.clear();
    threads.clear();
}

bool BrowserDeviceFirmwareUpdater::allDevicesReady() const
{
    return readyMatchesRequested();
}

void BrowserDeviceFirmwareUpdater::startThread (ZVKDevice& device, const juce::File& imageFile)
{
    auto* browser = dynamic_cast<BrowserDevice*> (&device);

    if (browser == nullptr)
    {
        forgetDevice (&device);
        return;
    }

    auto* thread = threads.add (new UpdateBrowserFThread (imageFile, dialogs));
    thread->addListener (this);
    thread->start (browser, &registry);
}

void BrowserDeviceFirmwareUpdater::finishDevice (ZVKDevice* device)
{
    updateFinished (dynamic_cast<BrowserDevice*> (device), nullptr);
}

void BrowserDeviceFirmwareUpdater::updateFinished (BrowserDevice* device, UpdateBrowserFThread* thread)
{
    forgetDevice (device);

    if (const int index = threads.indexOf (thread); index >= 0)
    {
        // The thread is still walking its listeners: it goes once the walk is over.
        retired.add (threads.removeAndReturn (index));
        triggerAsyncUpdate();
    }
}

bool BrowserDeviceFirmwareUpdater::isTransferring (const ZVKDevice& device) const
{
    for (auto* thread : threads)
        if (thread->getDevice() == &device)
            return true;

    return false;
}

void BrowserDeviceFirmwareUpdater::stopTransfers()
{
    for (auto* thread : threads)
        thread->stopAtSafePoint();
}

int BrowserDeviceFirmwareUpdater::getNumRunning() const
{
    int n = 0;

    for (auto* thread : threads)
        n += thread->hasReportedEnd() ? 0 : 1;

    return n;
}

void BrowserDeviceFirmwareUpdater::finishTransfersNow()
{
    // Each end the thread tells takes it out of the list.
    juce::Array<UpdateBrowserFThread*> running;

    for (auto* thread : threads)
        running.add (thread);

    for (auto* thread : running)
        if (threads.contains (thread))
            thread->finishNow();
}

void BrowserDeviceFirmwareUpdater::handleAsyncUpdate()
{
    retired.clear();
}
