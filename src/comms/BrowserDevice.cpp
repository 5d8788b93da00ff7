#include "comms/BrowserDevice.h"

#include "comms/DeviceText.h"

BrowserDevice::BrowserDevice() = default;
BrowserDevice::~BrowserDevice() = default;

//==============================================================================
bool BrowserDevice::readInformationInto (DeviceInformation& information)
{
    if (! readDeviceDetails (information))
        return false;

    int count = 0;

    if (! readPropertyCount (count))
        return false;

    bool ok = true;

    for (int index = 0; index < count && ok; ++index)
    {
        juce::String propertyName, value;
        bool editable = false;

        ok = readPropertyDescriptor (index, propertyName, editable);

        if (ok)
            ok = readPropertyValue (index, value);

        if (ok)
            information.properties.push_back ({ propertyName, value, editable });
    }

    information.properties.push_back ({ "IPAddress", information.ipAddress, false });
    information.properties.push_back ({ "MacAddress", information.macAddress, false });
    return ok;
}

bool BrowserDevice::setProperty (const juce::String& propertyName, const juce::String& value)
{
    const auto lock = lockExchanges();

    // The device numbers its properties as its list gives them.
    const auto position = getInformation().indexOfEditable (propertyName);

    if (position < 0 || ! writePropertyValue (position, value))
        return false;

    return ZVKDevice::setProperty (propertyName, value);
}

juce::String BrowserDevice::whyRefused (const juce::String& propertyName, const juce::String& value) const
{
    if (auto reason = ZVKDevice::whyRefused (propertyName, value); reason.isNotEmpty())
        return reason;

    if (DeviceText::utf8Size (value) > (size_t) CommsPacket::maxTextBytes)
        return "The device takes values of at most " + juce::String (CommsPacket::maxTextBytes) + " characters (letters with accents count twice).";

    return {};
}

bool BrowserDevice::pollStatus()
{
    if (isUpdating)
        return true;

    // A poll runs on a worker: what it reads is not kept, only whether the device answered.
    const auto lock = lockExchanges();
    DeviceInformation::Status status;
    return readStatus (status);
}

//==============================================================================
bool BrowserDevice::readPropertyCount (int& count)
{
    juce::uint8 reply[CommsPacket::frameSize];

    if (! exchange (CommsPacket::Request (CommsPacket::readPropertyCount, CommsPacket::headerBytes), reply))
        return false;

    count = CommsPacket::replyData (reply)[0];
    return true;
}

bool BrowserDevice::readPropertyDescriptor (int index, juce::String& propertyName, bool& editable)
{
    juce::uint8 reply[CommsPacket::frameSize];

    if (! exchange (CommsPacket::Request (CommsPacket::readPropertyDescriptor, CommsPacket::headerBytes)
                        .argument (0, (juce::uint8) index),
                    reply))
        return false;

    editable = reply[9] != 0;
    propertyName = DeviceText::decode (CommsPacket::replyData (reply), propertyTextBytes);
    return true;
}

bool BrowserDevice::readPropertyValue (int index, juce::String& value)
{
    juce::uint8 reply[CommsPacket::frameSize];

    if (! exchange (CommsPacket::Request (CommsPacket::readPropertyValue, CommsPacket::headerBytes)
                        .argument (0, (juce::uint8) index),
                    reply))
        return false;

    value = DeviceText::decode (CommsPacket::replyData (reply), propertyTextBytes);
    return true;
}

bool BrowserDevice::writeText (juce::uint8 command, int index, const juce::String& text)
{
    if (DeviceText::utf8Size (text) > (size_t) CommsPacket::maxTextBytes)
        return false;

    const auto bytes = DeviceText::encode (text, (size_t) CommsPacket::maxTextBytes);
    return writeBytes (command, index, bytes.getData(), bytes.getSize());
}

bool BrowserDevice::writeBytes (juce::uint8 command, int index, const void* bytes, size_t numBytes)
{
    if (numBytes > (size_t) CommsPacket::maxTextBytes)
        return false;

    CommsPacket::Request request (command, CommsPacket::frameSize);
    request.dataLength ((juce::uint8) numBytes)
        .data (0, bytes, numBytes);

    if (index >= 0)
        request.argument (0, (juce::uint8) index);

    return exchange (request, nullptr);
}

bool BrowserDevice::writePropertyValue (int index, const juce::String& value)
{
    if (! juce::isPositiveAndBelow (index, 256))
        return false;

    return writeText (CommsPacket::writePropertyValue, index, value);
}

bool BrowserDevice::readConfigurationLine (bool first, std::string& line, bool& more)
{
    juce::uint8 reply[CommsPacket::frameSize];

    if (! exchange (CommsPacket::Request (CommsPacket::readConfigurationLine, CommsPacket::headerBytes)
                        .argument (0, first ? 0 : 1),
                    reply))
        return false;

    more = reply[7] != 0;

    // Taken as bytes: decoding them here would change what goes back to a device.
    const auto* data = CommsPacket::replyData (reply);
    size_t length = 0;

    while (length < (size_t) configurationLineBytes && data[length] != 0)
        ++length;

    line.assign (reinterpret_cast<const char*> (data), length);
    return true;
}

bool BrowserDevice::writeConfigurationLine (const std::string& line)
{
    return writeBytes (CommsPacket::writeConfigurationLine, -1, line.data(), line.size());
}

bool BrowserDevice::readFlashInformation (juce::uint32 (&words)[4])
{
    juce::uint8 reply[CommsPacket::frameSize];

    if (! exchange (CommsPacket::Request (CommsPacket::readFlashInformation, CommsPacket::headerBytes), reply))
        return false;

    for (int i = 0; i < 4; ++i)
        words[i] = CommsPacket::replyData32 (reply, 4 * i);

    return true;
}

bool BrowserDevice::setFlashAddress (juce::uint32 address)
{
    juce::uint8 reply[CommsPacket::frameSize];

    return exchange (CommsPacket::Request (CommsPacket::setFlashAddress, 15).data32 (0, address), reply);
}

bool BrowserDevice::writeFlashData (const juce::uint8* bytes, int numBytes)
{
    if (bytes == nullptr || numBytes < 1 || numBytes > flashPieceBytes)
        return false;

    juce::uint8 reply[CommsPacket::frameSize];

    return exchange (CommsPacket::Request (CommsPacket::writeFlashData, 43)
                         .dataLength ((juce::uint8) numBytes)
                         .argument (0, 0x01)
                         .data (0, bytes, (size_t) numBytes),
                     reply);
}

bool BrowserDevice::readFlashData (juce::uint8* output, int numBytes)
{
    if (output == nullptr || numBytes < 1 || numBytes > flashPieceBytes)
        return false;

    juce::uint8 reply[CommsPacket::frameSize];

    if (! exchange (CommsPacket::Request (CommsPacket::readFlashData, CommsPacket::headerBytes)
                        .dataLength ((juce::uint8) numBytes),
                    reply))
        return false;

    std::copy (reply + CommsPacket::replyDataOffset, reply + CommsPacket::replyDataOffset + numBytes, output);
    return true;
}
