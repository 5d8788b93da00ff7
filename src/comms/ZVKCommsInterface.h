#pragma once

#include "comms/CommsPacket.h"
#include "comms/CommsTransport.h"
#include "comms/Notifier.h"
#include "comms/ZVKDeviceListener.h"

/** The packet layer of one device: frames payloads, reads whole reply frames, and closes the
    connection after any failed write or read, so that every later request fails at once until
    someone reconnects the transport.
*/
class ZVKCommsInterface : public Notifier<ZVKDeviceListener>
{
public:
    ZVKCommsInterface();
    ~ZVKCommsInterface() override;

    /** Attaches the transport that carries the frames (not owned). */
    void setTransport (CommsTransport* newTransport) noexcept { transport = newTransport; }
    CommsTransport* getTransport() const noexcept { return transport; }

    bool isConnected() const;

    /** Frames numBytes of payload under the given length byte and writes it. */
    bool sendPacket (const juce::uint8* payload, juce::uint8 lengthByte);

    /** Reads one frame; on success copies all 64 bytes to replyFrame, else leaves it alone. */
    bool receivePacket (juce::uint8* replyFrame);

    /** One lock-step exchange: nothing is sent when not connected; the reply is read only when
        replyFrame is given. Returns the result of the last step performed.
    */
    bool exchange (const CommsPacket::Request& request, juce::uint8* replyFrame);

    /** The last frame written and the last frame read (for inspection). */
    const CommsPacket& getTransmitFrame() const noexcept { return transmitFrame; }
    const CommsPacket& getReceiveFrame() const noexcept { return receiveFrame; }

private:
    CommsPacket transmitFrame, receiveFrame;
    CommsTransport* transport = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVKCommsInterface)
};
