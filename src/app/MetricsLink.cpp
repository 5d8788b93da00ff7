#include "app/MetricsLink.h"

#include "registry/DeviceIds.h"
#include "registry/DeviceTree.h"
#include "registry/UserDialogs.h"
#include "service/MetricsEndpoint.h"
#include "service/RegistryMetrics.h"

MetricsLink::MetricsLink (juce::ValueTree settingsTree, DeviceTree& r, UserDialogs& d, std::string address)
    : settings (settingsTree), registry (r), dialogs (d), listenAddress (std::move (address))
{
    settings.addListener (this);
    follow();
}

MetricsLink::~MetricsLink()
{
    settings.removeListener (this);
    stop();
}

int MetricsLink::getPort() const noexcept { return endpoint != nullptr ? endpoint->getPort() : 0; }

void MetricsLink::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property == DeviceIds::ServeMetrics)
        follow();
}

void MetricsLink::follow()
{
    const bool wanted = settings.getProperty (DeviceIds::ServeMetrics, false);

    if (! wanted)
    {
        stop();
        return;
    }

    if (isServing())
        return;

    snapshot = std::make_unique<MetricsSnapshot>();
    metrics = std::make_unique<RegistryMetrics> (registry, *snapshot);
    endpoint = std::make_unique<MetricsEndpoint> (*snapshot, WebConfig(), MetricsEndpoint::Limits());

    if (std::string error; ! endpoint->start (listenAddress, error))
    {
        stop();
        dialogs.showWarning ("Metrics Not Served",
                             "ZVK Remote cannot serve its metrics at http://" + juce::String (listenAddress) + "/metrics: another program may be using the port.");
    }
}

void MetricsLink::stop()
{
    // The server first: it reads the snapshot, which the metrics write.
    endpoint.reset();
    metrics.reset();
    snapshot.reset();
}
