#pragma once

#include "comms/BrowserDevice.h"

#include <cstring>
#include <map>
#include <vector>

namespace zvktest
{
/** A browser device whose connection is a flash memory in this process: it answers the flash
    commands (0x38, 0x81, 0x83, 0x84, 0x85) at once and keeps what a run did. For the fuzzer
    and for what a socket cannot show (the receive timeouts asked for).
*/
class MemoryFlashDevice : public BrowserDevice,
                          public CommsTransport
{
public:
    static constexpr juce::uint32 sectorBytes = 262144;
    static constexpr juce::uint32 flashBytes = 16u * 1024u * 1024u;

    MemoryFlashDevice()
    {
        comms->setTransport (this);
    }

    ~MemoryFlashDevice() override = default;

    juce::uint32 words[4] { 0, 1, 3, 0x400000 };
    std::vector<int> timeouts;   // every receive timeout asked for, in order
    int exchanges = 0;
    int failAfter = -1;   // drop the connection at this exchange (-1: never)
    std::map<juce::uint32, std::vector<juce::uint8>> sectors;

    juce::uint8 byteAt (juce::uint32 where) const
    {
        const auto it = sectors.find (where / sectorBytes);
        return it == sectors.end() ? 0xFF : it->second[where % sectorBytes];
    }

    //==============================================================================
    bool connect() override
    {
        connected = true;
        return true;
    }
    void disconnect() override { connected = false; }
    bool isConnected() const override { return connected; }

    bool setReceiveTimeout (int ms) override
    {
        if (! connected)
            return false;

        timeouts.push_back (ms);
        return true;
    }

    bool write (const juce::uint8* frame, juce::uint8 numBytes) override
    {
        if (! connected || numBytes != 64 || exchanges++ == failAfter)
            return false;

        std::memset (reply, 0, sizeof (reply));
        std::memcpy (reply, frame, 13);
        const auto* data = frame + 13;
        const int n = juce::jmin (32, (int) frame[7]);

        switch (frame[8])
        {
            case 0x38:
                for (int w = 0; w < 4; ++w)
                    for (int b = 0; b < 4; ++b)
                        reply[13 + 4 * w + b] = (juce::uint8) (words[w] >> (8 * b));
                break;

            case 0x81:
                sectors.erase ((juce::uint32) (frame[9] | (frame[10] << 8)));
                break;

            case 0x83:
                address = (juce::uint32) (data[0] | (data[1] << 8) | (data[2] << 16) | ((juce::uint32) data[3] << 24));
                break;

            case 0x84:
            case 0x85:
                for (int i = 0; i < n; ++i, ++address)
                {
                    if (address >= flashBytes)
                        continue;

                    if (frame[8] == 0x85)
                    {
                        reply[13 + i] = byteAt (address);
                    }
                    else if (data[i] != 0xFF)
                    {
                        auto& sector = sectors[address / sectorBytes];

                        if (sector.empty())
                            sector.assign (sectorBytes, 0xFF);

                        sector[address % sectorBytes] &= data[i];
                    }
                }
                break;

            default:
                break;
        }

        return true;
    }

    bool read (juce::uint8* buffer, juce::uint8 numBytes) override
    {
        if (! connected || numBytes != 64)
            return false;

        std::memcpy (buffer, reply, 64);
        return true;
    }

private:
    bool connected = true;
    juce::uint32 address = 0;
    juce::uint8 reply[64] {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MemoryFlashDevice)
};
}
