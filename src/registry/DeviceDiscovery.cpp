#include "registry/DeviceDiscovery.h"

#include "registry/AnswerPipeline.h"
#include "registry/DeviceMap.h"
#include "registry/EventLog.h"

#include <cstdio>

namespace
{
constexpr int minReplyLength = 36;
constexpr int macTextOffset = 17;
constexpr int macTextLength = 17;

/** The MAC text of a discovery reply. The bytes come off the network: the text ends at a
        zero byte, and anything but printable ASCII becomes "?", which no device's MAC text
        holds, so such a reply can never be taken for a known device.
    */
juce::String macTextOfReply (const juce::uint8* data)
{
    std::string text;

    for (int i = macTextOffset; i < macTextOffset + macTextLength && data[i] != 0; ++i)
        text += (data[i] >= 0x20 && data[i] < 0x7f) ? (char) data[i] : '?';

    return juce::String (text);
}

juce::String ipTextOf (const juce::uint8* address)
{
    return juce::String::formatted ("%d.%d.%d.%d", address[0], address[1], address[2], address[3]);
}
}

//==============================================================================
DeviceDiscovery::DeviceDiscovery (int discoveryPort, const juce::String& broadcastAddress, bool enabled,
                                  DeviceMap& d, AnswerPipeline& a, EventLog& e)
    : devices (d), answers (a), eventLog (e), broadcastEnabled (enabled)
{
    probes = std::make_unique<DiscoveryProbes> (
        [this] (const juce::String& ip, const juce::String& mac, std::function<void()> finished) { answers.handleAnswer (ip, mac, std::move (finished)); },
        [this] (const juce::String& ip, const juce::String& text, bool starts) { sayAboutDiscovery (ip, text, starts); });

    socket = std::make_unique<UdpDiscovery> (discoveryPort, broadcastAddress);
    socket->addListener (this);

    if (broadcastEnabled)
        startTimer (200);
}

DeviceDiscovery::~DeviceDiscovery()
{
    stopTimer();
}

void DeviceDiscovery::timerCallback()
{
    if (broadcastEnabled)
        socket->tick();
}

void DeviceDiscovery::setBroadcastEnabled (bool shouldBeEnabled)
{
    const bool wasEnabled = broadcastEnabled;
    broadcastEnabled = shouldBeEnabled;

    // Switched on, it searches at once: the user has just asked for devices.
    if (broadcastEnabled && ! wasEnabled)
    {
        socket->resetRequest();

        if (! isTimerRunning())
            startTimer (200);
    }
}

bool DeviceDiscovery::searchAgain()
{
    if (! broadcastEnabled || ! socket->isOpen())
        return false;

    socket->resetRequest();
    socket->tick();
    return socket->hasSentRequest();
}

void DeviceDiscovery::askAgainSoon()
{
    if (broadcastEnabled)
        socket->resetRequest();
}

void DeviceDiscovery::tickAdmission (juce::uint32 nowMs)
{
    const auto dropped = socket->getNumDropped();
    probes->noteDropped (dropped - socketDropsCounted, nowMs);
    socketDropsCounted = dropped;
    probes->tick (nowMs);
}

//==============================================================================
void DeviceDiscovery::udpPacketReceived (const juce::uint8* data, int length, const juce::uint8* senderAddress)
{
    // Shorter datagrams include our own one-byte request, which the socket hears too.
    if (length < minReplyLength)
        return;

    const auto mac = macTextOfReply (data);
    const auto ip = ipTextOf (senderAddress);

    if (auto* existing = devices.get (mac))
    {
        // Not even a probe of its own may reach a device while it takes an image.
        if (! existing->isUpdating)
            answers.handleAnswer (ip, mac);

        return;
    }

    // A device not known yet: merged with its answer in hand, else asked who it is if a
    // flood of such answers leaves room.
    if (! answers.isHandlingAnswer (mac))
        probes->admit (ip, mac, juce::Time::getMillisecondCounter());
}

void DeviceDiscovery::sayAboutDiscovery (const juce::String& ip, const juce::String& text, bool isFault)
{
    // A windowed program has no console: this line is for whoever started it from a shell.
    std::fprintf (stderr, "%s\n", text.toRawUTF8());
    std::fflush (stderr);

    eventLog.logEvent ({ "Discovery", {}, ip, "Discovery", text, isFault ? EventLog::fault : EventLog::ordinary });
}
