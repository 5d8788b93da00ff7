#pragma once

#include "base/JuceCore.h"

/** The byte carrier under the packet layer: one open connection to one device.

    Lengths are 8-bit because no frame of the protocol is longer than 64 bytes.
*/
class CommsTransport
{
public:
    virtual ~CommsTransport() = default;

    /** Opens the connection unless it is already open; true when it is open afterwards. */
    virtual bool connect() = 0;

    /** Closes the connection; harmless when it is closed. */
    virtual void disconnect() = 0;

    virtual bool isConnected() const = 0;

    /** One send of numBytes; true only when all of them were accepted. */
    virtual bool write (const juce::uint8* bytes, juce::uint8 numBytes) = 0;

    /** One receive of up to numBytes; true only when exactly numBytes arrived in it. */
    virtual bool read (juce::uint8* buffer, juce::uint8 numBytes) = 0;

    /** Changes the receive timeout of the open connection; false (and no change) when closed. */
    virtual bool setReceiveTimeout (int milliseconds) = 0;
};
