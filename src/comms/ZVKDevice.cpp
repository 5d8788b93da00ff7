#include "comms/ZVKDevice.h"

#include "comms/DeviceText.h"

ZVKDevice::ZVKDevice()
    : comms (std::make_unique<ZVKCommsInterface>())
{
}

ZVKDevice::~ZVKDevice() = default;

bool ZVKDevice::readInformation()
{
    const auto read = fetchInformation();
    takeInformation (read.information);
    return read.ok;
}

bool ZVKDevice::readInformationInto (DeviceInformation&)
{
    return false;
}

ZVKDevice::InformationRead ZVKDevice::fetchInformation()
{
    // Writes wait for the whole read, so that each one is either before or after it.
    const auto lock = lockExchanges();
    InformationRead read;
    read.information = getDetails();
    read.information.stamp = ++exchangeStamps;
    read.ok = readInformationInto (read.information);
    return read;
}

DeviceInformation ZVKDevice::getDetails() const
{
    const std::lock_guard<std::mutex> info (informationLock);
    return detailsHeld();
}

DeviceInformation ZVKDevice::detailsHeld() const
{
    DeviceInformation details;
    details.ipAddress = ipAddress;
    details.macAddress = macAddress;
    details.subnetMask = subnetMask;
    details.deviceName = deviceName;
    details.status = { hardwareVersion, firmwareVersion, statusWord };
    details.stamp = stamp;
    return details;
}

void ZVKDevice::takeDetails (const DeviceInformation& read)
{
    ipAddress = read.ipAddress;
    macAddress = read.macAddress;
    subnetMask = read.subnetMask;
    deviceName = read.deviceName;
    hardwareVersion = read.status.hardwareVersion;
    firmwareVersion = read.status.firmwareVersion;
    statusWord = read.status.statusWord;
}

void ZVKDevice::takeInformation (const DeviceInformation& read)
{
    const std::lock_guard<std::mutex> info (informationLock);

    if (read.stamp < stamp)
        return;

    // Values the device was sent after the read began are newer than what the read found.
    std::vector<WrittenValue> newer;

    for (const auto& written : writesAfterRead)
    {
        if (written.second <= read.stamp)
            continue;

        for (auto* p : properties)
            if (p->editable && p->name == written.first)
                newer.push_back ({ written.first, p->value, written.second });
    }

    takeDetails (read);
    properties.clear();

    for (const auto& p : read.properties)
        properties.add (new DeviceProperty (p));

    stamp = read.stamp;
    writesAfterRead.clear();

    for (const auto& written : newer)
        takeWrittenValue (written);
}

DeviceInformation ZVKDevice::getInformation() const
{
    const std::lock_guard<std::mutex> info (informationLock);
    auto copy = detailsHeld();

    for (auto* p : properties)
        copy.properties.push_back (*p);

    return copy;
}

bool ZVKDevice::setProperty (const juce::String& propertyName, const juce::String& value)
{
    // Holding the exchanges orders the write's stamp with the reads and the other writes.
    const auto lock = lockExchanges();

    if (ZVKDevice::whyRefused (propertyName, value).isNotEmpty())
        return false;

    {
        const std::lock_guard<std::mutex> written (writtenLock);
        writtenValues.push_back ({ propertyName, value, ++exchangeStamps });
    }

    if (juce::MessageManager::existsAndIsCurrentThread())
        takeWrittenValues();

    return true;
}

void ZVKDevice::takeWrittenValues()
{
    std::vector<WrittenValue> taken;

    {
        const std::lock_guard<std::mutex> written (writtenLock);
        taken.swap (writtenValues);
    }

    if (taken.empty())
        return;

    const std::lock_guard<std::mutex> info (informationLock);

    for (const auto& written : taken)
        takeWrittenValue (written);
}

void ZVKDevice::takeWrittenValue (const WrittenValue& written)
{
    // A read that began after the write holds the device's own value already, and of two
    // writes of one property the later one stays.
    if (written.stamp <= stamp)
        return;

    const auto last = writesAfterRead.find (written.name);

    if (last != writesAfterRead.end() && last->second >= written.stamp)
        return;

    for (auto* p : properties)
    {
        if (p->editable && p->name == written.name)
        {
            p->value = written.value;
            writesAfterRead[written.name] = written.stamp;
            return;
        }
    }
}

juce::String ZVKDevice::whyRefused (const juce::String& propertyName, const juce::String&) const
{
    {
        const std::lock_guard<std::mutex> info (informationLock);

        for (auto* p : properties)
            if (p->editable && p->name == propertyName)
                return {};
    }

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
    DeviceInformation::Status status;

    if (! readStatus (status))
        return false;

    const std::lock_guard<std::mutex> info (informationLock);
    hardwareVersion = status.hardwareVersion;
    firmwareVersion = status.firmwareVersion;
    statusWord = status.statusWord;
    return true;
}

bool ZVKDevice::readStatus (DeviceInformation::Status& status)
{
    juce::uint8 reply[CommsPacket::frameSize];

    if (! exchange (CommsPacket::Request (CommsPacket::readStatus, CommsPacket::headerBytes), reply))
        return false;

    const auto* data = CommsPacket::replyData (reply);
    status.hardwareVersion = { data[2], data[1], data[0] };
    status.firmwareVersion = { data[6], data[5], data[4] };
    status.statusWord = CommsPacket::replyData32 (reply, 8);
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
    const auto lock = lockExchanges();
    auto details = getDetails();
    const auto ok = readDeviceDetails (details);

    const std::lock_guard<std::mutex> info (informationLock);
    takeDetails (details);
    return ok;
}

bool ZVKDevice::readDeviceDetails (DeviceInformation& information)
{
    readStatus (information.status);

    juce::uint8 nameBuffer[nameBytes];
    const auto nameRead = readName (0, nameBuffer);

    if (nameRead)
        information.deviceName = DeviceText::decode (nameBuffer, nameBytes);

    if (isInUpdateMode || ! nameRead)
        return nameRead;

    juce::uint8 data[networkParameterBytes];
    const auto dotted = [&data] { return juce::String::formatted ("%d.%d.%d.%d", data[0], data[1], data[2], data[3]); };

    if (! readNetworkParameter (ipAddressParameter, data))
        return false;

    information.ipAddress = dotted();

    if (! readNetworkParameter (subnetMaskParameter, data))
        return false;

    information.subnetMask = dotted();

    if (! readNetworkParameter (macAddressParameter, data))
        return false;

    information.macAddress = juce::String::formatted ("%02X-%02X-%02X-%02X-%02X-%02X", data[0], data[1], data[2], data[3], data[4], data[5]);
    return true;
}

juce::String ZVKDevice::getDisplayName() const
{
    const std::lock_guard<std::mutex> info (informationLock);

    if (isConnected() && deviceName != "W-9")
        return deviceName;

    return "IP " + ipAddress;
}

juce::String ZVKDevice::versionText (const Version& version)
{
    return juce::String (version[0]) + "." + juce::String (version[1]) + "." + juce::String (version[2]);
}
