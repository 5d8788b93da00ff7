#include "comms/DeviceChangeDetector.h"

#include "comms/LinuxDeviceEventSource.h"

DeviceChangeDetector::DeviceChangeDetector (const juce::String& detectorName)
    : DeviceChangeDetector (detectorName, createSystemSource())
{
}

DeviceChangeDetector::DeviceChangeDetector (const juce::String& detectorName, std::unique_ptr<DeviceEventSource> eventSource)
    : name (detectorName), source (std::move (eventSource))
{
    if (source != nullptr)
        source->onDeviceEvent = [this] { deviceEventArrived(); };
}

DeviceChangeDetector::~DeviceChangeDetector()
{
    stopTimer();

    if (source != nullptr)
        source->onDeviceEvent = nullptr;

    source.reset();
}

void DeviceChangeDetector::deviceEventArrived()
{
    lastEventTime = juce::Time::getMillisecondCounter();
    startTimer (settleMs);
}

void DeviceChangeDetector::timerCallback()
{
    // A restarted JUCE timer can fire early (its thread counts time from before the restart),
    // so the settling time is measured from the last event itself.
    const auto sinceLastEvent = (int) (juce::Time::getMillisecondCounter() - lastEventTime);

    if (sinceLastEvent < settleMs)
    {
        startTimer (settleMs - sinceLastEvent);
        return;
    }

    stopTimer();

    if (listener != nullptr)
        listener->devicesChanged();
}

std::unique_ptr<DeviceEventSource> DeviceChangeDetector::createSystemSource()
{
    auto system = std::make_unique<LinuxDeviceEventSource>();

    if (! system->isListening())
        return nullptr;

    return system;
}
