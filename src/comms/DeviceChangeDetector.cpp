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
    startTimer (settleMs);
}

void DeviceChangeDetector::timerCallback()
{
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
