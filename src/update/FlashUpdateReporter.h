#pragma once

#include "comms/BrowserDevice.h"
#include "comms/DeviceRef.h"

#include <functional>

/** Carries a running flash update's section text and percent to the device's two observable
    values (getUpdateSection, getUpdateProgress).

    The update runs on its own thread and a juce::Value may only be touched on the message
    thread, so each change is posted to the message thread and written there, in the order it
    happened, while the device still exists. Whoever watches those values (the update thread's
    listener, the registry) therefore reads them on the message thread like any other Value,
    and their listeners are called there. Without a message manager nothing is posted.

    The reporter is made on the thread that runs the update; that thread's owner already holds a
    DeviceRef to the device, so the weak reference taken here only shares it.
*/
class FlashUpdateReporter
{
public:
    /** Hears every change at once, on the updating thread (tests and benchmarks). */
    using Observer = std::function<void (const juce::String& section, int percent)>;

    /** device may be null: then only the observer hears the changes. */
    explicit FlashUpdateReporter (BrowserDevice* device, Observer observer = {});

    /** A new stage: its text, and the percent back to 0. */
    void setSection (const juce::String& text);

    /** Percent done of the running stage; repeats of the same value are not passed on. */
    void setProgress (int percent);

    const juce::String& getSection() const noexcept { return section; }
    int getProgress() const noexcept { return percent; }

private:
    void publish();

    DeviceRef<BrowserDevice> device;
    Observer observer;
    juce::String section;
    int percent = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlashUpdateReporter)
};
