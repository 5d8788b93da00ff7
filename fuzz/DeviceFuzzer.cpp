// Feeds arbitrary reply bytes to every device operation through an in-memory transport.
// Each read takes one steering byte from the input: below 0xF0 the read gets the next bytes
// of the input (as many as asked, fewer at its end); from 0xF0 on it gets only a short piece,
// as a reply split in two segments would. Writes fail when the steering byte is 0xEF.
#include "comms/BrowserDevice.h"
#include "comms/DeviceText.h"
#include "comms/W9Device.h"

#include <cstring>

namespace
{
class FuzzTransport : public CommsTransport
{
public:
    FuzzTransport (const uint8_t* d, size_t n) : data (d), size (n) {}

    bool connect() override
    {
        connected = true;
        return true;
    }
    void disconnect() override { connected = false; }
    bool isConnected() const override { return connected; }
    bool setReceiveTimeout (int ms) override { return connected && ms > 0; }

    bool write (const juce::uint8* bytes, juce::uint8 numBytes) override
    {
        volatile juce::uint8 sink = 0;

        for (int i = 0; i < numBytes; ++i)   // every byte of the frame must be readable
            sink = (juce::uint8) (sink ^ bytes[i]);

        return peek() != 0xEF;
    }

    bool read (juce::uint8* buffer, juce::uint8 numBytes) override
    {
        if (position >= size)
            return false;

        const auto steering = data[position++];
        size_t wanted = numBytes;

        if (steering >= 0xF0)
            wanted = std::min<size_t> (steering & 0x0F, numBytes);

        const auto given = std::min (wanted, size - position);
        std::memcpy (buffer, data + position, given);
        position += given;
        return given == numBytes;
    }

    bool exhausted() const { return position >= size; }

private:
    juce::uint8 peek() const { return position < size ? data[position] : 0; }

    const uint8_t* data;
    size_t size;
    size_t position = 0;
    bool connected = true;
};

class FuzzW9 : public W9Device
{
public:
    explicit FuzzW9 (CommsTransport& t) { comms->setTransport (&t); }
};

class FuzzBrowser : public BrowserDevice
{
public:
    explicit FuzzBrowser (CommsTransport& t) { comms->setTransport (&t); }
};

struct QuietListener : public W9DeviceListener
{
    void psuStateChanged (W9Device*, int supply, bool) override { calls += supply; }
    void videoReferenceChanged (W9Device*, bool) override { ++calls; }
    void audioSyncChanged (W9Device*, bool) override { ++calls; }
    int calls = 0;
};

void checkText (const juce::String& text)
{
    if (! juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()))
        __builtin_trap();
}

void exerciseW9 (FuzzTransport& transport)
{
    FuzzW9 w9 (transport);
    QuietListener listener;
    w9.addListener (&listener);

    float value = 0.0f;
    juce::uint8 block[32], name[16], network[8];
    const juce::uint8 chunk[32] = {};

    for (int round = 0; round < 4 && ! transport.exhausted(); ++round)
    {
        transport.connect();
        w9.readInformation();
        transport.connect();
        w9.pollStatus();
        transport.connect();
        w9.readParameter (1292, value);
        w9.readParameterBlock (round & 1, block);
        w9.readName (round, name);
        checkText (DeviceText::decode (name, sizeof (name)));
        w9.readNetworkParameter (1030, network);
        w9.writeParameter (517, value);
        w9.writeName (w9.getName(), round);
        w9.setProperty ("DeviceName", w9.getName());
        w9.sendFirmwareBlockHeader (round, 95, 0);
        w9.sendFirmwareChunk (127, chunk);
        w9.eraseSector (round);
        w9.setUpdateMode (false);

        for (auto* p : w9.getProperties())
        {
            checkText (p->name);
            checkText (p->value);
        }

        checkText (w9.getDisplayName());
    }
}

void exerciseBrowser (FuzzTransport& transport)
{
    FuzzBrowser browser (transport);
    juce::uint32 words[4];
    juce::uint8 flash[32];
    std::string line;
    bool more = false;

    for (int round = 0; round < 4 && ! transport.exhausted(); ++round)
    {
        transport.connect();
        browser.readInformation();

        for (auto* p : browser.getProperties())
        {
            checkText (p->name);
            checkText (p->value);
            browser.setProperty (p->name, p->value + p->value);
        }

        transport.connect();
        browser.pollStatus();

        for (int i = 0; i < 8 && browser.readConfigurationLine (i == 0, line, more) && more; ++i)
        {
            // A line is the reply's bytes: at most one frame's worth, and never a zero byte.
            if (line.size() > (size_t) BrowserDevice::configurationLineBytes || line.find ('\0') != std::string::npos)
                __builtin_trap();

            browser.writeConfigurationLine (line);
        }

        transport.connect();
        browser.readFlashInformation (words);
        browser.setFlashAddress (words[3]);
        browser.readFlashData (flash, 1 + (int) (words[0] % 32));
        browser.writeFlashData (flash, 1 + (int) (words[1] % 32));
        browser.eraseSector ((int) (words[2] & 0xffff));
    }
}
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 0)
    {
        // The decoder on its own, with a field size taken from the input.
        const auto field = std::min<size_t> (data[0], size - 1);
        checkText (DeviceText::decode (data + 1, field, (data[0] & 1) != 0 ? DeviceText::Breaks::keep : DeviceText::Breaks::remove));
    }

    FuzzTransport forW9 (data, size);
    exerciseW9 (forW9);

    FuzzTransport forBrowser (data, size);
    exerciseBrowser (forBrowser);
    return 0;
}
