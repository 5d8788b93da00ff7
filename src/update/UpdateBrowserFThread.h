#pragma once

#include "comms/BrowserDevice.h"
#include "comms/DeviceRef.h"
#include "comms/Notifier.h"
#include "update/UpdateStopRequest.h"

class UserDialogs;

/** The thread that programs one firmware image into one browser device's flash.

    The flash procedure reports its section and percent through the device's two update
    values and the outcome through this thread's result value; all three are set on the
    worker and heard here on the message thread, where the listeners are told.
*/
class UpdateBrowserFThread : public juce::Thread,
                             private juce::Value::Listener
{
public:
    /** Told on the message thread, the last added listener first. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void updateProgress (BrowserDevice*, const juce::String& /*section*/, int /*percent*/) {}

        /** The flash procedure has ended (not told when the device object is gone). */
        virtual void updateFinished (BrowserDevice*, UpdateBrowserFThread*) {}
    };

    /** The thread is not started; dialogs shows the failure box. */
    UpdateBrowserFThread (const juce::File& imageFile, UserDialogs& dialogs);

    /** A flash procedure still running stops at its next safe point (see flashImage: while
        the new image is staged or checked, never while its table, CRC or final copy is being
        written), and this waits for that; the listeners are not told (see finishNow).
    */
    ~UpdateBrowserFThread() override;

    /** Starts programming device, with listener added to the listeners. */
    void start (BrowserDevice* device, Listener* listener);

    void addListener (Listener* listener) { listeners.addListener (listener); }
    void removeListener (Listener* listener) { listeners.removeListener (listener); }

    /** Asks the procedure to stop at its next safe point; returns at once. The program is on
        its way out: an update that then fails shows no box (its end is logged).
    */
    void stopAtSafePoint() { stopRequest.request(); }

    /** Waits for the procedure to end (at its next safe point, if one was asked for) and tells
        the listeners now, on this thread, unless they have been told already. For when the
        message loop will not run again (quitting).
    */
    void finishNow();

    /** Whether the end has been told to the listeners, or there is none to tell (the device
        was gone when the thread began).
    */
    bool hasReportedEnd() const { return endReported || (! isThreadRunning() && ! result.getValue().isBool()); }

    /** True once the procedure has ended and it worked. */
    bool succeeded() const { return result.getValue().isBool() && (bool) result.getValue(); }

    /** True once the procedure has ended because it was asked to stop. */
    bool wasStopped() const { return result.getValue().isBool() && stopRequest.wasHonoured(); }

    BrowserDevice* getDevice() const noexcept { return device.get(); }

    /** The last section text and percent heard from the device. */
    const juce::String& getSection() const noexcept { return section; }
    int getPercent() const noexcept { return percent; }

    const juce::File& getFile() const noexcept { return file; }

private:
    void run() override;
    void valueChanged (juce::Value& value) override;
    void stopListening();
    void reportEnd();

    /** The failure box's text: its first line, the device and how far it came. */
    juce::String failureText (const BrowserDevice* browser) const;

    const juce::File file;
    UserDialogs& dialogs;
    DeviceRef<BrowserDevice> device;
    juce::Value result;
    juce::Value deviceSection, deviceProgress;   // refer to the device's own values
    Notifier<Listener> listeners;
    juce::String section;
    int percent = 0;
    UpdateStopRequest stopRequest;
    bool endReported = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateBrowserFThread)
};
