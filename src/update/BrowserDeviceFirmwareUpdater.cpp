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

void BrowserDeviceFirmwareUpdater::handleAsyncUpdate()
{
    retired.clear();
}
