#include "update/FirmwareUpdater.h"

#include "registry/UserDialogs.h"

FirmwareUpdater::FirmwareUpdater (UserDialogs& d) : dialogs (d) {}
FirmwareUpdater::~FirmwareUpdater() = default;

//==============================================================================
void FirmwareUpdater::requestUpdate (ZVKDevice& device)
{
    requested.addIfNotAlreadyThere (device.getMacAddress());
}

void FirmwareUpdater::withdrawRequest (ZVKDevice& device)
{
    requested.removeString (device.getMacAddress());
}

void FirmwareUpdater::deviceReady (ZVKDevice& device)
{
    if (closed)
    {
        // Nobody will be asked about it now: it goes back as after a cancel.
        requested.removeString (device.getMacAddress());
        finishDevice (&device);
        return;
    }

    if (isBusyWith (device))
        return;

    for (auto& r : ready)
        if (r.device.get() == &device)
            return;

    ready.push_back ({ &device, device.getMacAddress() });

    if (allDevicesReady())
        startUpdates();
}

void FirmwareUpdater::forgetDevice (ZVKDevice* device)
{
    const auto goneOrSame = [device] (const DeviceRef<ZVKDevice>& r) { return r.get() == nullptr || r.get() == device; };

    busy.erase (std::remove_if (busy.begin(), busy.end(), goneOrSame), busy.end());

    if (device != nullptr)
        ready.erase (std::remove_if (ready.begin(), ready.end(), [device] (const Entry& r) { return r.device.get() == device; }),
                     ready.end());
}

bool FirmwareUpdater::isBusyWith (const ZVKDevice& device) const
{
    return std::any_of (busy.begin(), busy.end(), [&device] (const DeviceRef<ZVKDevice>& r) { return r.get() == &device; });
}

//==============================================================================
juce::String FirmwareUpdater::confirmationText (int numDevices, const juce::String& typeName)
{
    return "Are you sure you want to update the firmware on " + juce::String (numDevices) + " " + typeName + (numDevices <= 1 ? " ?" : "'s ? ");
}

void FirmwareUpdater::startUpdates()
{
    Batch batch;

    for (auto& r : ready)
        if (r.device != nullptr)
            batch.push_back (r);

    ready.clear();
    requested.clear();

    if (batch.empty())
        return;

    for (auto& r : batch)
        busy.push_back (r.device);

    const auto message = confirmationText ((int) batch.size(), batch.front().device->getTypeName());
    juce::WeakReference<FirmwareUpdater> self (this);

    dialogs.askTwoButtons ("ZVK Remote", message, "OK", "Cancel",
                           [self, batch] (bool ok) {
                               if (self == nullptr)
                                   return;

                               if (ok)
                                   self->confirmed (batch);
                               else
                                   self->cancel (batch);
                           });
}

void FirmwareUpdater::confirmed (Batch batch)
{
    // Closed while the question was open: the batch was finished then.
    if (closed)
        return;

    juce::WeakReference<FirmwareUpdater> self (this);

    dialogs.chooseFileToOpen (chooserTitle, juce::File::getSpecialLocation (juce::File::userHomeDirectory), chooserPatterns,
                              [self, batch] (std::optional<juce::File> file) {
                                  if (self != nullptr)
                                      self->fileChosen (batch, file);
                              });
}

void FirmwareUpdater::fileChosen (Batch batch, std::optional<juce::File> file)
{
    if (closed)
        return;

    if (! file.has_value())
    {
        cancel (batch);
        return;
    }

    juce::WeakReference<FirmwareUpdater> self (this);

    checkImageFile (*file, batch, [self, batch, chosen = *file] (bool send) {
        if (self == nullptr)
            return;

        if (send)
            self->startThreads (batch, chosen);
        else
            self->cancel (batch);
    });
}

void FirmwareUpdater::startThreads (const Batch& batch, const juce::File& file)
{
    for (auto& r : batch)
    {
        if (auto* device = r.device.get())
            startThread (*device, file);
        else
            forgetDevice (nullptr);
    }
}

void FirmwareUpdater::cancelUpdates()
{
    Batch batch;
    std::swap (batch, ready);
    cancel (batch);
}

void FirmwareUpdater::close()
{
    if (closed)
        return;

    closed = true;

    // Ready devices, and those of a batch whose question or chooser is still open.
    Batch waiting;

    for (auto& r : ready)
        if (r.device != nullptr)
            waiting.push_back (r);

    for (auto& d : busy)
        if (auto* device = d.get(); device != nullptr && ! isTransferring (*device))
            if (std::none_of (waiting.begin(), waiting.end(), [device] (const Entry& e) { return e.device.get() == device; }))
                waiting.push_back ({ d, device->getMacAddress() });

    ready.clear();
    requested.clear();
    cancel (waiting);
}

void FirmwareUpdater::cancel (const Batch& batch)
{
    for (auto it = batch.rbegin(); it != batch.rend(); ++it)
    {
        forgetDevice (it->device.get());
        finishDevice (it->device.get());
    }
}

bool FirmwareUpdater::readyMatchesRequested() const
{
    if ((int) ready.size() != requested.size())
        return false;

    for (auto& r : ready)
        if (! requested.contains (r.macAddress))
            return false;

    return true;
}
