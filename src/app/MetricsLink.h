#pragma once

#include "look/JuceGui.h"

#include <memory>
#include <string>

class DeviceTree;
class MetricsEndpoint;
class MetricsSnapshot;
class RegistryMetrics;
class UserDialogs;

/** Serves the registry's metrics at /metrics, as the plant service does, while the setting
    "Serve Metrics" is on (it is off unless the user turns it on): for a plant that runs on one
    machine. Loopback only, plain HTTP: a program run by a user on a desktop is not a server.

    When the address cannot be listened on (another program has the port), the warning
    "Metrics Not Served" says so, and the switch stays as the user set it: the next start, or
    turning it off and on again, tries again.
*/
class MetricsLink : private juce::ValueTree::Listener
{
public:
    static constexpr const char* defaultListenAddress = "127.0.0.1:19760";

    MetricsLink (juce::ValueTree settingsTree, DeviceTree& registry, UserDialogs& dialogs,
                 std::string listenAddress = defaultListenAddress);
    ~MetricsLink() override;

    bool isServing() const noexcept { return endpoint != nullptr; }

    /** The port served on, or 0. */
    int getPort() const noexcept;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void follow();
    void stop();

    juce::ValueTree settings;   // a handle of our own: listeners belong to the handle
    DeviceTree& registry;
    UserDialogs& dialogs;
    const std::string listenAddress;

    std::unique_ptr<MetricsSnapshot> snapshot;
    std::unique_ptr<RegistryMetrics> metrics;
    std::unique_ptr<MetricsEndpoint> endpoint;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetricsLink)
};
