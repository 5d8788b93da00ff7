#include "update/UpdateBrowserFThread.h"

#include "comms/LockedValueSource.h"
#include "registry/UserDialogs.h"
#include "update/FailureReport.h"
#include "update/FirmwareUpdater.h"
#include "update/FlashImage.h"

UpdateBrowserFThread::UpdateBrowserFThread (const juce::File& imageFile, UserDialogs& d)
    : juce::Thread ("ZVK Firmware Update"), file (imageFile), dialogs (d),
      result (LockedValueSource::makeValue())
{
}

UpdateBrowserFThread::~UpdateBrowserFThread()
{
    stopListening();
    result.removeListener (this);

    // Never cut while the image's table, CRC or final copy is written: it stops only where safe.
    stopRequest.request();
    waitForThreadToExit (-1);
}

void UpdateBrowserFThread::start (BrowserDevice* browser, Listener* listener)
{
    device = browser;
    addListener (listener);

    if (browser != nullptr)
    {
        deviceSection.referTo (browser->getUpdateSection());
        deviceProgress.referTo (browser->getUpdateProgress());
        deviceSection.addListener (this);
        deviceProgress.addListener (this);

        // Set before the thread exists, so that no poll or reconnection of the registry can
        // slip in between the start and the first exchange.
        browser->isUpdating = true;
    }

    result.addListener (this);
    startThread();
}

void UpdateBrowserFThread::run()
{
    auto* browser = device.get();

    if (browser == nullptr)
        return;

    browser->isUpdating = true;
    bool worked = false;

    {
        const auto lock = browser->lockExchanges();
        worked = flashImage (*browser, file, &stopRequest);
    }

    browser->isUpdating = false;

    result = worked;
}

void UpdateBrowserFThread::valueChanged (juce::Value& value)
{
    auto* browser = device.get();

    if (value.refersToSameSourceAs (result))
    {
        reportEnd();
        return;
    }

    if (endReported)
        return;

    if (browser == nullptr)
        return;

    if (value.refersToSameSourceAs (deviceSection))
        section = deviceSection.toString();
    else if (value.refersToSameSourceAs (deviceProgress))
        percent = (int) deviceProgress.getValue();
    else
        return;

    listeners.notifyListeners ([this, browser] (Listener& l) { l.updateProgress (browser, section, percent); });
}

void UpdateBrowserFThread::finishNow()
{
    if (endReported)
        return;

    // Bounded by the device's timeouts: a stop comes before the next piece is staged or read
    // back, or once the table, CRC and final copy are written.
    waitForThreadToExit (-1);

    // A thread that found no device set no result, and has nothing to tell.
    if (result.getValue().isBool())
        reportEnd();
    else
        endReported = true;
}

void UpdateBrowserFThread::reportEnd()
{
    if (endReported)
        return;

    endReported = true;

    // Once the program is quitting a box would only flash up; the end is logged.
    if (! (bool) result.getValue() && ! stopRequest.isRequested())
        dialogs.showMessage ("ZVK Remote", failureText (device.get()));

    if (auto* browser = device.get())
    {
        stopListening();
        listeners.notifyListeners ([this, browser] (Listener& l) { l.updateFinished (browser, this); });
    }
}

void UpdateBrowserFThread::stopListening()
{
    deviceSection.removeListener (this);
    deviceProgress.removeListener (this);
}

juce::String UpdateBrowserFThread::failureText (const BrowserDevice* browser) const
{
    FailureReport report (FirmwareUpdater::failedText);
    const auto fileName = file.getFileName().quoted();

    if (browser == nullptr)
        report.add ("A device no longer in the list", "the update of " + fileName + " did not end");
    else if (section.isEmpty() || section == "Update")
        report.add (*browser, "the file " + fileName + " was not taken: it is no browser-device image, its sections do not fit its length, or the device did not answer");
    else
        report.add (*browser, "it stopped in \"" + section + "\" at " + juce::String (percent) + " % with the file " + fileName);

    return report.getText();
}
