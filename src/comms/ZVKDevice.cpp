#include "comms/ZVKDevice.h"

#include "comms/DeviceText.h"

ZVKDevice::ZVKDevice()
    : comms (std::make_unique<ZVKCommsInterface>())
{
}

ZVKDevice::~ZVKDevice() = default;

bool ZVKDevice::setProperty (const juce::String& propertyName, const juce::String& value)
{
    for (auto* p : properties)
    {
        if (p->editable && p->name == propertyName)
        {
            p->value = value;
            return true;
        }
    }

    return false;
}

juce::String ZVKDevice::whyRefused (const juce::String& propertyName, const juce::String&) const
{
    for (auto* p : properties)
        if (p->editable && p->name == propertyName)
            return {};

    return "The device does not let its " + propertyName + " be changed.";
}

bool ZVKDevice::exchange (const CommsPacket::Request& request, juce::uint8* replyFrame)
{
    const auto lock = lockExchanges();
    return comms->exchange (request, replyFrame);
}

//==============================================================================
bool ZVKDevice::readStatus()
{
    juce::uint8 reply[CommsPacket::frameSize];

    if (! exchange (CommsPacket::Request (CommsPacket::readStatus, CommsPacket::headerBytes), reply))
        return false;

    const auto* data = CommsPacket::replyData (reply);
    hardwareVersion = { data[2], data[1], data[0] };
    firmwareVersion = { data[6], data[5], data[4] };
    statusWord = CommsPacket::replyData32 (reply, 8);
    isInUpdateMode = data[12] != 0;
    return true;
}

bool ZVKDevice::readName (int selector, juce::uint8* output16)
{
    std::fill (output16, output16 + nameBytes, (juce::uint8) 0);

    juce::uint8 reply[CommsPacket::frameSize];

    if (! exchange (CommsPacket::Request (CommsPacket::readName, CommsPacket::headerBytes)
                        .argument (0, (juce::uint8) selector),
                    reply))
        return false;

    std::copy (reply + CommsPacket::replyDataOffset, reply + CommsPacket::replyDataOffset + nameBytes, output16);
    return true;
}

bool ZVKDevice::writeName (const juce::String& text, int selector)
{
    const auto bytes = DeviceText::encode (text, maxNameBytes);

    return exchange (CommsPacket::Request (CommsPacket::writeName, 43)
                         .dataLength (0x20)
                         .data (0, bytes.getData(), bytes.getSize())
                         .set (CommsPacket::headerBytes + nameBytes, (juce::uint8) selector),
                     nullptr);
}

bool ZVKDevice::readNetworkParameter (int number, juce::uint8* output8)
{
    juce::uint8 reply[CommsPacket::frameSize];

    if (! exchange (CommsPacket::Request (CommsPacket::readNetworkParameter, CommsPacket::headerBytes)
                        .argument16 (number),
                    reply))
        return false;

    std::copy (reply + CommsPacket::replyDataOffset, reply + CommsPacket::replyDataOffset + networkParameterBytes, output8);
    return true;
}

bool ZVKDevice::setUpdateMode (bool enter)
{
    return exchange (CommsPacket::Request (CommsPacket::setUpdateMode, CommsPacket::headerBytes)
                         .argument (0, enter ? 1 : 0),
                     nullptr);
}

bool ZVKDevice::eraseSector (int sectorNumber)
{
    juce::uint8 reply[CommsPacket::frameSize];

    return exchange (CommsPacket::Request (CommsPacket::eraseFlashSector, CommsPacket::headerBytes)
                         .argument16 (sectorNumber)
                         .argument (2, 1),
                     reply);
}

//==============================================================================
bool ZVKDevice::readDeviceDetails()
{
    readStatus();

    juce::uint8 nameBuffer[nameBytes];
    const auto nameRead = readName (0, nameBuffer);

    if (nameRead)
        deviceName = DeviceText::decode (nameBuffer, nameBytes);

    if (isInUpdateMode || ! nameRead)
        return nameRead;

    juce::uint8 data[networkParameterBytes];
    const auto dotted = [&data] { return juce::String::formatted ("%d.%d.%d.%d", data[0], data[1], data[2], data[3]); };

    if (! readNetworkParameter (ipAddressParameter, data))
        return false;

    ipAddress = dotted();

    if (! readNetworkParameter (subnetMaskParameter, data))
        return false;

    subnetMask = dotted();

    if (! readNetworkParameter (macAddressParameter, data))
        return false;

    macAddress = juce::String::formatted ("%02X-%02X-%02X-%02X-%02X-%02X", data[0], data[1], data[2], data[3], data[4], data[5]);
    return true;
}

juce::String ZVKDevice::getDisplayName() const
{
    if (isConnected() && deviceName != "W-9")
        return deviceName;

    return "IP " + ipAddress;
}

juce::String ZVKDevice::versionText (const Version& version)
{
    return juce::String (version[0]) + "." + juce::String (version[1]) + "." + juce::String (version[2]);
}
