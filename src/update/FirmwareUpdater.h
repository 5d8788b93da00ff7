#pragma once

#include "comms/DeviceRef.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

class UserDialogs;

/** What the two updaters share: the requested and ready lists, the one confirmation and the
    one choice of image file for all ready devices, and the cancel.

    All of it runs on the message thread. The boxes answer later (or at once, when scripted),
    so the devices asked about travel with the question as a batch; the lists are free for
    the next request as soon as the question is out.
*/
class FirmwareUpdater
{
public:
    explicit FirmwareUpdater (UserDialogs& dialogs);
    virtual ~FirmwareUpdater();

    /** Notes that an update was asked for the device (by its MAC text). */
    void requestUpdate (ZVKDevice& device);

    /** Takes back a request that cannot be carried out. */
    void withdrawRequest (ZVKDevice& device);

    /** The device can be updated now; starts the updates once every requested one is. A device
        already waiting for the user's answer or updating is not taken twice.
    */
    void deviceReady (ZVKDevice& device);

    /** Whether the ready devices may go ahead. */
    virtual bool allDevicesReady() const = 0;

    /** Asks for confirmation and the image file, then starts one thread per ready device. */
    void startUpdates();

    /** Finishes every ready device without an update, the last one first. */
    void cancelUpdates();

    //==============================================================================
    /** The program is quitting: no update starts any more. Every device that waits to be
        updated (ready, or asked about and not answered yet) is finished without one, as a
        cancel would; a device that becomes ready later is finished at once, and an answer
        that comes later does nothing. Running transfers go on (see stopTransfers).
    */
    void close();

    bool isClosed() const noexcept { return closed; }

    /** Transfers running, whose end has not been told yet. */
    virtual int getNumRunning() const = 0;

    /** Asks every running transfer to stop at its next safe point; returns at once. */
    virtual void stopTransfers() = 0;

    /** Waits, on this thread, until every running transfer has ended (at its next safe point
        when stopTransfers came first) and tells its end as the thread would have. For when the
        message loop will not run again.
    */
    virtual void finishTransfersNow() = 0;

    /** "Are you sure you want to update the firmware on 2 W9's ? " */
    static juce::String confirmationText (int numDevices, const juce::String& typeName);

    /** The first line of every box that tells of a failed update. */
    static inline const juce::String failedText { " Firmware update failed" };

    static inline const juce::String chooserTitle { "Please select the firmware binary..." };
    static inline const juce::String chooserPatterns { "*.bin" };

    const juce::StringArray& getRequested() const noexcept { return requested; }
    int getNumReady() const noexcept { return (int) ready.size(); }

    /** Whether the device waits for the user's answer or has a thread running. */
    bool isBusyWith (const ZVKDevice& device) const;

protected:
    /** A device and the MAC text it had when it became ready (kept for when it is gone). */
    struct Entry
    {
        DeviceRef<ZVKDevice> device;
        juce::String macAddress;
    };

    using Batch = std::vector<Entry>;

    /** Creates, keeps and starts the thread for one device. */
    virtual void startThread (ZVKDevice& device, const juce::File& imageFile) = 0;

    /** The updater's own end of a device's update (thread is null for a cancel). */
    virtual void finishDevice (ZVKDevice* device) = 0;

    /** Looks at the chosen file before anything is sent and calls proceed with true to send it
        to the batch, or false (the user has been told why, or said no); proceed may be called
        later, from a box's answer.
    */
    virtual void checkImageFile (const juce::File&, const Batch&, std::function<void (bool)> proceed) { proceed (true); }

    /** Whether a thread of this updater is transferring to the device. */
    virtual bool isTransferring (const ZVKDevice& device) const = 0;

    /** Every requested device is ready, and only those. */
    bool readyMatchesRequested() const;

    /** Removes the device from ready and from the devices being looked after (and with it
        any device object that is gone).
    */
    void forgetDevice (ZVKDevice* device);

    UserDialogs& dialogs;
    juce::StringArray requested;
    Batch ready;

private:
    void confirmed (Batch batch);
    void fileChosen (Batch batch, std::optional<juce::File> file);
    void startThreads (const Batch& batch, const juce::File& file);
    void cancel (const Batch& batch);

    std::vector<DeviceRef<ZVKDevice>> busy;
    bool closed = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FirmwareUpdater)
    JUCE_DECLARE_NON_COPYABLE (FirmwareUpdater)
};
