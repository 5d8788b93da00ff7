#include "service/RegistryMetrics.h"

#include "comms/W9Device.h"
#include "service/ProcessMetrics.h"
#include "service/PrometheusText.h"

using namespace DeviceIds;

namespace
{
// A discovery answer is at least this long; the socket also hears the one-byte request.
constexpr int minAnswerLength = 36;

std::string text (const juce::var& value) { return value.toString().toStdString(); }

double nowSeconds() { return (double) juce::Time::currentTimeMillis() / 1000.0; }
}   // namespace

RegistryMetrics::RegistryMetrics (DeviceTree& t, MetricsSnapshot& s, int refreshMs)
    : tree (t), snapshot (s), bucketCounts (pollBuckets().size(), 0)
{
    tree.setPollObserver (this);

    if (auto* discovery = tree.getDiscovery())
        discovery->addListener (this);

    refresh();
    startTimer (refreshMs);
}

RegistryMetrics::~RegistryMetrics()
{
    stopTimer();
    tree.setPollObserver (nullptr);

    if (auto* discovery = tree.getDiscovery())
        discovery->removeListener (this);
}

const std::vector<double>& RegistryMetrics::pollBuckets()
{
    static const std::vector<double> bounds { 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5 };
    return bounds;
}

const std::vector<std::string>& RegistryMetrics::alarmKinds()
{
    static const std::vector<std::string> kinds { "psu1_fault", "psu2_fault", "video_reference_unlocked", "audio_sync_unlocked" };
    return kinds;
}

std::string RegistryMetrics::alarmLabel (const juce::String& alarmText)
{
    return alarmText.trim().toLowerCase().replace ("psu ", "psu").replaceCharacter (' ', '_').toStdString();
}

void RegistryMetrics::devicePolled (const ZVKDevice& device, double seconds, bool answered)
{
    const auto& bounds = pollBuckets();

    for (size_t i = 0; i < bounds.size(); ++i)
        if (seconds <= bounds[i])
            ++bucketCounts[i];

    ++pollCount;
    pollSecondsSum += seconds;

    if (answered)
        lastSeen[device.getMacAddress()] = nowSeconds();
}

void RegistryMetrics::udpPacketReceived (const juce::uint8*, int length, const juce::uint8*)
{
    if (length >= minAnswerLength)
        ++answersReceived;
}

void RegistryMetrics::timerCallback() { refresh(); }

void RegistryMetrics::refresh() { snapshot.publish (makeText()); }

std::string RegistryMetrics::makeText()
{
    PrometheusText out;
    const auto devices = tree.getRegistryTree();
    const auto count = devices.getNumChildren();

    std::vector<PrometheusText::Labels> identities;
    identities.reserve ((size_t) count);

    for (const auto& node : devices)
        identities.push_back ({ { "mac", text (node[MacAddress]) } });

    out.family ("zvk_device_up", "gauge", "Whether the device answered its last poll (1) or not (0).");
    int online = 0;

    for (int i = 0; i < count; ++i)
    {
        const bool up = (bool) devices.getChild (i)[Online_RO];
        online += up ? 1 : 0;
        out.sample ("zvk_device_up", identities[(size_t) i], up ? 1 : 0);
    }

    out.family ("zvk_device_info", "gauge", "The device's identity: type, model, versions, name, address and location.");

    for (int i = 0; i < count; ++i)
    {
        const auto node = devices.getChild (i);
        auto labels = identities[(size_t) i];
        labels.emplace_back ("type", node.getType().toString().toStdString());
        labels.emplace_back ("model", text (node[DeviceModel]));
        labels.emplace_back ("name", text (node[DeviceName]));
        labels.emplace_back ("ip", text (node[IPAddress]));
        labels.emplace_back ("location", text (node["Location"]));
        labels.emplace_back ("hardware_version", text (node[HardwareVersion]));
        labels.emplace_back ("firmware_version", text (node[FirmwareVersion]));
        out.sample ("zvk_device_info", labels, 1);
    }

    out.family ("zvk_device_alarm", "gauge", "Whether the device reports the alarm now (1) or not (0), for devices that report alarms.");

    for (int i = 0; i < count; ++i)
    {
        const auto mac = devices.getChild (i)[MacAddress].toString();

        if (auto* w9 = dynamic_cast<const W9Device*> (tree.getDevice (mac)))
        {
            const auto active = w9->getActiveAlarms();

            for (const auto& kind : alarmKinds())
            {
                bool on = false;

                for (const auto& a : active)
                    on = on || alarmLabel (a) == kind;

                auto labels = identities[(size_t) i];
                labels.emplace_back ("alarm", kind);
                out.sample ("zvk_device_alarm", labels, on ? 1 : 0);
            }
        }
    }

    out.family ("zvk_device_last_seen_timestamp_seconds", "gauge", "When the device last answered a poll, in seconds since the epoch.");

    for (int i = 0; i < count; ++i)
        if (const auto seen = lastSeen.find (devices.getChild (i)[MacAddress].toString()); seen != lastSeen.end())
            out.sample ("zvk_device_last_seen_timestamp_seconds", identities[(size_t) i], seen->second);

    out.family ("zvk_device_update_mode", "gauge", "Whether the device waits in its firmware update mode (1) or not (0).");

    for (int i = 0; i < count; ++i)
        out.sample ("zvk_device_update_mode", identities[(size_t) i], (bool) devices.getChild (i)[DeviceInUpdateMode_RO] ? 1 : 0);

    out.family ("zvk_device_update_failed", "gauge", "Whether the device's last firmware update failed (1) or not (0).");

    for (int i = 0; i < count; ++i)
        out.sample ("zvk_device_update_failed", identities[(size_t) i], (bool) devices.getChild (i)[DeviceUpdateFailed_RO] ? 1 : 0);

    out.family ("zvk_devices", "gauge", "Known devices by state.");
    out.sample ("zvk_devices", { { "state", "online" } }, online);
    out.sample ("zvk_devices", { { "state", "offline" } }, count - online);

    out.family ("zvk_discovery_answers_received_total", "counter", "Discovery answers received.");
    out.sample ("zvk_discovery_answers_received_total", (double) answersReceived);

    out.family ("zvk_discovery_answers_dropped_total", "counter", "Discovery answers dropped because too many were in hand at once.");
    out.sample ("zvk_discovery_answers_dropped_total", (double) tree.getDiscoveryProbes().getNumDropped());

    out.family ("zvk_poll_duration_seconds", "histogram", "How long the supervision polls of devices took.");
    out.histogram ("zvk_poll_duration_seconds", {}, pollBuckets(), bucketCounts, pollCount, pollSecondsSum);

    ProcessMetrics::write (out);
    return out.take();
}
