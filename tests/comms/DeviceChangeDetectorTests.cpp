#include "comms/DeviceChangeDetector.h"
#include "comms/LinuxDeviceEventSource.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
/** A device-event source the test fires by hand. */
struct ScriptedSource : public DeviceEventSource
{
    void fire() { deviceEvent(); }
};

struct CountingListener : public DeviceChangeDetectorListener
{
    std::vector<juce::uint32> calls;   // millisecond counter at each call

    void devicesChanged() override { calls.push_back (juce::Time::getMillisecondCounter()); }
};

struct Detector
{
    ScriptedSource* source = new ScriptedSource();
    DeviceChangeDetector detector { "DevChange", std::unique_ptr<DeviceEventSource> (source) };
};
}

TEST (DeviceChangeDetector, ABurstGivesOneCallAfterTheLastEventHasSettled)
{
    Detector d;
    CountingListener listener;
    d.detector.setListener (&listener);
    EXPECT_EQ (d.detector.getName(), "DevChange");

    juce::uint32 lastEvent = 0;

    for (int i = 0; i < 3; ++i)
    {
        if (i > 0)
            zvktest::pumpFor (100);

        d.source->fire();
        lastEvent = juce::Time::getMillisecondCounter();
    }

    // Timers never fire early, so no call may come before the settling time has passed.
    zvktest::pumpFor (DeviceChangeDetector::settleMs - 100);
    EXPECT_TRUE (listener.calls.empty());

    ASSERT_TRUE (zvktest::pumpUntil ([&] { return ! listener.calls.empty(); }, 3000));
    EXPECT_GE (listener.calls[0] - lastEvent, (juce::uint32) DeviceChangeDetector::settleMs - 20);

    zvktest::pumpFor (700);
    EXPECT_EQ (listener.calls.size(), 1u);
    EXPECT_FALSE (d.detector.isWaiting());
}

TEST (DeviceChangeDetector, EventsFurtherApartThanTheSettlingTimeGiveOneCallEach)
{
    Detector d;
    CountingListener listener;
    d.detector.setListener (&listener);

    d.source->fire();
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return listener.calls.size() == 1; }, 3000));
    d.source->fire();
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return listener.calls.size() == 2; }, 3000));
}

TEST (DeviceChangeDetector, WithoutAListenerTheWaitEndsWithoutEffect)
{
    Detector d;
    d.source->fire();
    EXPECT_TRUE (d.detector.isWaiting());
    EXPECT_TRUE (zvktest::pumpUntil ([&] { return ! d.detector.isWaiting(); }, 3000));

    // A listener set afterwards hears nothing of that old burst.
    CountingListener listener;
    d.detector.setListener (&listener);
    zvktest::pumpFor (200);
    EXPECT_TRUE (listener.calls.empty());
}

TEST (DeviceChangeDetector, DestroyingItWhileWaitingCallsNobody)
{
    CountingListener listener;

    {
        Detector d;
        d.detector.setListener (&listener);
        d.source->fire();
    }

    zvktest::pumpFor (DeviceChangeDetector::settleMs + 200);
    EXPECT_TRUE (listener.calls.empty());
}

TEST (DeviceChangeDetector, TheSystemSourceOpensOnTheMessageLoop)
{
    // Whatever udev offers here, the kernel's routing reports are always there to listen to.
    LinuxDeviceEventSource source;
    EXPECT_TRUE (source.isListening());

    DeviceChangeDetector detector ("DevChange");
    zvktest::pumpFor (50);
}
