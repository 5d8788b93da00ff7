#pragma once

#include "registry/DiscoveryProbes.h"
#include "registry/UdpDiscovery.h"

#include <memory>

class AnswerPipeline;
class DeviceMap;
class EventLog;

/** The discovery request and the answers to it: the socket, ticked every 200 ms while "Do UDP
    Broadcast" is on, and the admission of its answers. An answer of a known device goes
    straight to the answer pipeline (unless the device takes a firmware image); one of a
    device not known yet goes through DiscoveryProbes, which bounds what a flood can put in
    hand and says what it drops.
*/
class DeviceDiscovery : private UdpRxListener,
                        private juce::Timer
{
public:
    DeviceDiscovery (int discoveryPort, const juce::String& broadcastAddress, bool broadcastEnabled,
                     DeviceMap& devices, AnswerPipeline& answers, EventLog& eventLog);
    ~DeviceDiscovery() override;

    bool isBroadcastEnabled() const noexcept { return broadcastEnabled; }

    /** Discovery pauses while off; switched on, it searches at once. */
    void setBroadcastEnabled (bool shouldBeEnabled);

    /** Sends the request now, unless broadcast is off; returns whether it went out. */
    bool searchAgain();

    /** Makes the next tick send the request again (an interface came up, the list was cleared). */
    void askAgainSoon();

    /** Stops the ticks: no request goes out and no answer is handed on. */
    void stopTicking() { stopTimer(); }

    /** The half-second bookkeeping of a flood: what the socket and the probes dropped. */
    void tickAdmission (juce::uint32 nowMs);

    UdpDiscovery* getSocket() const noexcept { return socket.get(); }
    DiscoveryProbes& getProbes() noexcept { return *probes; }

private:
    void udpPacketReceived (const juce::uint8* data, int length, const juce::uint8* senderAddress) override;
    void timerCallback() override;

    /** Says a discovery flood's dropping on standard error and in the event log. */
    void sayAboutDiscovery (const juce::String& ipAddress, const juce::String& text, bool isFault);

    DeviceMap& devices;
    AnswerPipeline& answers;
    EventLog& eventLog;
    std::unique_ptr<DiscoveryProbes> probes;
    std::unique_ptr<UdpDiscovery> socket;
    int socketDropsCounted = 0;
    bool broadcastEnabled;

    JUCE_DECLARE_NON_COPYABLE (DeviceDiscovery)
};
