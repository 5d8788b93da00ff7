#pragma once

#include "registry/DeviceTree.h"
#include "registry/PollObserver.h"
#include "registry/UdpRxListener.h"
#include "service/MetricsSnapshot.h"

#include <unordered_map>
#include <vector>

/** The registry's state as Prometheus metrics: every device's up state, identity, alarms,
    last answer and update state, and the agent's discovery counts, poll durations and
    devices by state, with the standard process metrics.

    It lives on the message thread, observes the registry's polls and discovery answers, and
    publishes the whole text into a MetricsSnapshot at every refresh; whoever serves the text
    never reads the registry.
*/
class RegistryMetrics : private PollObserver,
                        private UdpRxListener,
                        private juce::Timer
{
public:
    /** Starts observing the registry; a refresh is published at once and then every
        refreshMs.
    */
    RegistryMetrics (DeviceTree& tree, MetricsSnapshot& snapshot, int refreshMs = 500);
    ~RegistryMetrics() override;

    /** Builds the text from the registry now and publishes it. */
    void refresh();

    /** The text as refresh would publish it. */
    std::string makeText();

    /** Upper bounds of the poll-duration buckets, in seconds. */
    static const std::vector<double>& pollBuckets();

    /** The label value of an alarm text the device reports ("PSU 1 Fault": "psu1_fault"). */
    static std::string alarmLabel (const juce::String& alarmText);

    /** Every alarm kind a W9 reports, by label value, so each has a series even while clear. */
    static const std::vector<std::string>& alarmKinds();

private:
    void devicePolled (const ZVKDevice& device, double seconds, bool answered) override;
    void udpPacketReceived (const juce::uint8* data, int length, const juce::uint8* senderAddress) override;
    void timerCallback() override;

    DeviceTree& tree;
    MetricsSnapshot& snapshot;

    std::vector<unsigned long long> bucketCounts;
    unsigned long long pollCount = 0;
    double pollSecondsSum = 0;
    unsigned long long answersReceived = 0;
    std::unordered_map<juce::String, double> lastSeen;   // seconds since the epoch, by MAC text

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RegistryMetrics)
};
