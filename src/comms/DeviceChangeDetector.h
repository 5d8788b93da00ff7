#pragma once

#include "comms/DeviceChangeDetectorListener.h"
#include "comms/DeviceEventSource.h"
#include "base/JuceCore.h"

#include <memory>

/** Tells one listener, shortly after the system reports that devices were attached or
    removed, that the set of devices changed. A burst of reports gives one notification,
    settleMs after the last of them. Everything runs on the message thread.
*/
class DeviceChangeDetector : private juce::Timer
{
public:
    static constexpr int settleMs = 500;

    /** Listens to the system's own device reports. */
    explicit DeviceChangeDetector (const juce::String& name);

    /** Listens to the given source (tests pass one they drive). */
    DeviceChangeDetector (const juce::String& name, std::unique_ptr<DeviceEventSource> source);

    ~DeviceChangeDetector() override;

    /** The one listener (not owned); null for none. */
    void setListener (DeviceChangeDetectorListener* newListener) noexcept { listener = newListener; }

    /** One report from the source: (re)starts the wait. */
    void deviceEventArrived();

    const juce::String& getName() const noexcept { return name; }
    bool isWaiting() const { return isTimerRunning(); }

    /** The system's source of device reports (libudev on Linux), or null where there is none. */
    static std::unique_ptr<DeviceEventSource> createSystemSource();

private:
    void timerCallback() override;

    const juce::String name;
    std::unique_ptr<DeviceEventSource> source;
    DeviceChangeDetectorListener* listener = nullptr;
    juce::uint32 lastEventTime = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceChangeDetector)
};
