#include "comms/W9Device.h"

#include "comms/DeviceText.h"
#include "base/IsoHdlcCrc32.h"

#include <cstring>

W9Device::W9Device() = default;
W9Device::~W9Device() = default;

//==============================================================================
bool W9Device::readInformationInto (DeviceInformation& information)
{
    if (! readDeviceDetails (information))
        return false;

    information.properties = {
        { "DeviceName", information.deviceName, true },
        { "DeviceModel", "W9", false },
        { "DeviceType", "Surround Processor", false },
        { "HardwareVersion", versionText (information.status.hardwareVersion), false },
        { "FirmwareVersion", versionText (information.status.firmwareVersion), false },
        { "IPAddress", information.ipAddress, false },
        { "MacAddress", information.macAddress, false },
    };

    return true;
}

bool W9Device::setProperty (const juce::String& propertyName, const juce::String& value)
{
    const auto lock = lockExchanges();

    if (whyRefused (propertyName, value).isNotEmpty() || ! writeName (value, 0))
        return false;

    // The local list may be empty (a first information read that timed out); the user's name
    // reached the device all the same.
    ZVKDevice::setProperty (propertyName, value);
    return true;
}

juce::String W9Device::whyRefused (const juce::String& propertyName, const juce::String& value) const
{
    if (propertyName != "DeviceName")
        return "A W9 lets only its name be changed.";

    return whyNameRefused (value);
}

juce::String W9Device::whyNameRefused (const juce::String& name)
{
    // A longer name would be cut short by the device, and the tree would show what it is not.
    if (DeviceText::utf8Size (name) > (size_t) maxNameBytes)
        return "A W9 keeps names of at most " + juce::String (maxNameBytes) + " characters (letters with accents count twice).";

    return {};
}

void W9Device::updateAlarm (std::atomic<bool>& remembered, bool state, const std::function<void (W9DeviceListener&)>& tell)
{
    if (remembered.exchange (state) == state)
        return;

    notifyListeners (tell);
}

juce::StringArray W9Device::getActiveAlarms() const
{
    juce::StringArray alarms;

    for (int supply = 0; supply < 2; ++supply)
        if (! supplyOn[supply])
            alarms.add (juce::String::formatted ("PSU %d Fault", supply + 1));

    if (! videoReferenceLocked)
        alarms.add ("Video Reference Unlocked");

    if (! audioSyncLocked)
        alarms.add ("Audio Sync Unlocked");

    return alarms;
}

bool W9Device::pollStatus()
{
    if (isUpdating)
        return true;

    const auto lock = lockExchanges();
    float value = 0.0f;

    const auto supply1Read = readParameter (powerSupply1, value);

    if (isInUpdateMode || ! supply1Read)
        return supply1Read;

    for (int supply = 0; supply < 2; ++supply)
    {
        if (supply == 1 && ! readParameter (powerSupply2, value))
            return false;

        const auto on = isOn (value);
        updateAlarm (supplyOn[supply], on, [this, supply, on] (W9DeviceListener& l) { l.psuStateChanged (this, supply, on); });
    }

    if (! readParameter (videoReference, value))
        return false;

    const auto locked = isOn (value);
    updateAlarm (videoReferenceLocked, locked, [this, locked] (W9DeviceListener& l) { l.videoReferenceChanged (this, locked); });

    float selection = 0.0f, sync[3] = {};

    if (! readParameter (inputSelection, selection) || ! readParameter (audioSync1, sync[0]) || ! readParameter (audioSync2, sync[1]) || ! readParameter (audioSync3, sync[2]))
        return false;

    const auto input = toSelection (selection);

    if (input < 1 || input > 3)
        return true;

    const auto syncLocked = isOn (sync[input - 1]);
    updateAlarm (audioSyncLocked, syncLocked, [this, syncLocked] (W9DeviceListener& l) { l.audioSyncChanged (this, syncLocked); });
    return true;
}

//==============================================================================
bool W9Device::readParameter (int number, float& value)
{
    value = 0.0f;

    juce::uint8 reply[CommsPacket::frameSize];

    if (! exchange (CommsPacket::Request (CommsPacket::readParameter, CommsPacket::headerBytes)
                        .argument16 (number),
                    reply))
        return false;

    value = CommsPacket::replyDataFloat (reply, 0);
    return true;
}

bool W9Device::writeParameter (int number, float value)
{
    juce::uint32 bits;
    std::memcpy (&bits, &value, sizeof (bits));

    return exchange (CommsPacket::Request (CommsPacket::writeParameter, 15)
                         .dataLength (0x04)
                         .argument16 (number)
                         .data32 (0, bits),
                     nullptr);
}

bool W9Device::readParameterBlock (int blockIndex, juce::uint8* output32)
{
    std::fill (output32, output32 + blockBytes, (juce::uint8) 0);

    juce::uint8 reply[CommsPacket::frameSize];

    if (! exchange (CommsPacket::Request (CommsPacket::readParameterBlock, CommsPacket::headerBytes)
                        .argument (0, (juce::uint8) blockIndex),
                    reply))
        return false;

    std::copy (reply + CommsPacket::replyDataOffset, reply + CommsPacket::replyDataOffset + blockBytes, output32);
    return true;
}

int W9Device::toSelection (float value) noexcept
{
    if (! (value > -2147483648.0f && value < 2147483648.0f))
        return 0;

    return (int) value;
}

float W9Device::blockValue (const juce::uint8* block32, int n) noexcept
{
    if (! juce::isPositiveAndBelow (n, blockBytes / 4))
        return 0.0f;

    return CommsPacket::floatAt (block32 + 4 * n);
}

bool W9Device::sendFirmwareBlockHeader (int blockIndex, int blockCount, juce::uint32 crc)
{
    juce::uint8 reply[CommsPacket::frameSize];

    return exchange (CommsPacket::Request (CommsPacket::w9FirmwareBlockHeader, 19)
                         .dataLength (0x08)
                         .data16 (0, blockIndex)
                         .data16 (2, blockCount)
                         .data32 (4, crc),
                     reply);
}

bool W9Device::sendFirmwareChunk (int chunkIndex, const juce::uint8* bytes32)
{
    juce::uint8 reply[CommsPacket::frameSize];

    return exchange (CommsPacket::Request (CommsPacket::w9FirmwareChunk, 43)
                         .dataLength (0x20)
                         .argument16 (chunkIndex)
                         .argument (2, chunkIndex == 127 ? 1 : 0)
                         .data (0, bytes32, 32),
                     reply);
}

bool W9Device::writeFirmwareBlock (int blockIndex, const juce::uint8* block4096)
{
    constexpr int firmwareBlockBytes = 4096, firmwareChunkBytes = 32, firmwareBlockCount = 95;
    const auto lock = lockExchanges();

    if (! sendFirmwareBlockHeader (blockIndex, firmwareBlockCount, IsoHdlcCrc32::of (block4096, firmwareBlockBytes)))
        return false;

    for (int chunk = 0; chunk < firmwareBlockBytes / firmwareChunkBytes; ++chunk)
        if (! sendFirmwareChunk (chunk, block4096 + chunk * firmwareChunkBytes))
            return false;

    return true;
}
