#pragma once

#include "comms/BrowserDevice.h"
#include "comms/DeviceRef.h"
#include "comms/Notifier.h"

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

    /** Waits for a running flash procedure to end: stopping it half way would leave the
        device's flash half written.
    */
    ~UpdateBrowserFThread() override;

    /** Starts programming device, with listener added to the listeners. */
    void start (BrowserDevice* device, Listener* listener);

    void addListener (Listener* listener) { listeners.addListener (listener); }
    void removeListener (Listener* listener) { listeners.removeListener (listener); }

    /** True once the procedure has ended and it worked. */
    bool succeeded() const { return result.getValue().isBool() && (bool) result.getValue(); }

    /** The last section text and percent heard from the device. */
    const juce::String& getSection() const noexcept { return section; }
    int getPercent() const noexcept { return percent; }

    const juce::File& getFile() const noexcept { return file; }

private:
    void run() override;
    void valueChanged (juce::Value& value) override;
    void stopListening();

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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateBrowserFThread)
};
