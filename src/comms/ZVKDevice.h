#pragma once

#include "comms/DeviceInformation.h"
#include "comms/ZVKCommsInterface.h"

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

/** One connected device. The registry owns every device object in its map, keyed by the
    device's MAC-address text.

    Every operation that talks to the device checks the connection first and fails at once,
    without traffic, when it is closed; a failed exchange closes it.

    Several threads may talk to one device (the registry's workers, an editor, an update
    thread): every exchange holds the device's exchange lock, and whoever needs a whole
    sequence without anything between (a poll, an information read, a transfer) holds it
    for the sequence.

    The registry shares its ownership with whoever talks to a device off the message thread,
    so that a device it replaces meanwhile stays whole until that exchange has ended.

    What the object knows of the device (network texts, name, versions, property list) belongs
    to the thread that owns the object: the message thread, once the registry has filed it.
    Only that thread changes it, and reads it through the plain accessors. Other threads never
    change it: a worker reads the device into a DeviceInformation of its own (fetchInformation),
    which the owner then takes over (takeInformation); a value written from a worker is kept
    for the owner to take (takeWrittenValues). Other threads that need to look read a copy
    (getInformation).
*/
class ZVKDevice : public std::enable_shared_from_this<ZVKDevice>
{
public:
    ZVKDevice();
    virtual ~ZVKDevice();

    /** The node type of the device in the registry tree: "Browser" or "W9". */
    virtual juce::String getTypeName() const = 0;

    /** Reads the device's information and makes it the object's: for the thread that owns
        the object, or for an object nobody else knows yet.
    */
    virtual bool readInformation();

    /** Reads the device's information, holding its exchanges throughout, into a value of its
        own; the object is left as it is (its update-mode flag aside). Any thread.
    */
    struct InformationRead
    {
        DeviceInformation information;
        bool ok = false;   // every exchange was answered
    };

    InformationRead fetchInformation();

    /** Makes a read the object's information, on the thread that owns the object. Values
        written to the device after the read began stay as written; a read older than the one
        the object holds changes nothing.
    */
    void takeInformation (const DeviceInformation& read);

    /** A copy of what the object knows, for threads that do not own it. */
    DeviceInformation getInformation() const;

    /** Writes one editable property. The base step is the local one: the first editable
        entry of that name takes the value, at once on the message thread, else when the owner
        calls takeWrittenValues. False when there is no such entry.
    */
    virtual bool setProperty (const juce::String& name, const juce::String& value);

    /** Puts the values written from other threads into the property list; call on the
        thread that owns the object.
    */
    void takeWrittenValues();

    /** Why setProperty would refuse the value without asking the device, as a sentence for
        the user; empty when the value may be sent.
    */
    virtual juce::String whyRefused (const juce::String& name, const juce::String& value) const;

    /** The registry's periodic poll. */
    virtual bool pollStatus() = 0;

    //==============================================================================
    static constexpr int nameBytes = 16;

    /** What a device keeps of a name written to it: the field less its terminator. */
    static constexpr int maxNameBytes = nameBytes - 1;
    static constexpr int networkParameterBytes = 8;

    // clang-format off
    enum NetworkParameter
    {
        ipAddressParameter  = 1030,
        macAddressParameter = 1032,
        subnetMaskParameter = 1033
    };
    // clang-format on

    /** Command 0x15: versions, status word and the update-mode flag, kept as the object's
        (on the thread that owns the object).
    */
    bool readStatus();

    /** The same into status, leaving the object as it is but for its update-mode flag. */
    bool readStatus (DeviceInformation::Status& status);

    /** Command 0x22: selector 0 is the device name, n the name of preset n. The 16 bytes are
        zeroed first and hold the device's bytes on success (not necessarily terminated).
    */
    bool readName (int selector, juce::uint8* output16);

    /** Command 0x24: the first 15 bytes of the text (cut between characters), zero-filled. */
    bool writeName (const juce::String& text, int selector);

    /** Command 0x28: eight data bytes of network parameter 1030, 1032 or 1033. */
    bool readNetworkParameter (int number, juce::uint8* output8);

    /** Command 0x80: asks the device to restart into (or out of) its firmware-update mode. */
    bool setUpdateMode (bool enter);

    /** Command 0x81: erases one 256 KiB flash sector; waits for the device's answer. */
    bool eraseSector (int sectorNumber);

    /** Status, name and, unless the device runs its update mode, its network texts, kept as
        the object's (on the thread that owns the object).
    */
    bool readDeviceDetails();

    /** The same into information, leaving the object as it is but for its update-mode flag. */
    bool readDeviceDetails (DeviceInformation& information);

    /** The label of the device in the event log; any thread. */
    juce::String getDisplayName() const;

    //==============================================================================
    // On the thread that owns the object; other threads ask getInformation().
    const juce::String& getIPAddress() const noexcept { return ipAddress; }
    const juce::String& getMacAddress() const noexcept { return macAddress; }
    const juce::String& getSubnetMask() const noexcept { return subnetMask; }
    const juce::String& getName() const noexcept { return deviceName; }
    const juce::OwnedArray<DeviceProperty>& getProperties() const noexcept { return properties; }

    using Version = DeviceInformation::Version;
    const Version& getHardwareVersion() const noexcept { return hardwareVersion; }
    const Version& getFirmwareVersion() const noexcept { return firmwareVersion; }
    juce::uint32 getStatusWord() const noexcept { return statusWord; }

    /** A version as "major.minor.build". */
    static juce::String versionText (const Version& version);

    /** The packet layer; its transport is the device's connection. */
    ZVKCommsInterface& getComms() noexcept { return *comms; }
    CommsTransport* getTransport() const noexcept { return comms->getTransport(); }
    bool isConnected() const { return comms->isConnected(); }

    //==============================================================================
    using ExchangeLock = std::unique_lock<std::recursive_mutex>;

    /** Waits until no other thread is talking to the device and keeps it so while held. */
    ExchangeLock lockExchanges() { return ExchangeLock (exchangeMutex); }

    /** The same without waiting: ask owns_lock() whether the device was free. */
    ExchangeLock tryLockExchanges() { return ExchangeLock (exchangeMutex, std::try_to_lock); }

    /** The device reported that it runs its firmware-update mode. */
    std::atomic<bool> isInUpdateMode { false };

    /** A firmware-update thread is transferring to this device; polls skip it meanwhile. */
    std::atomic<bool> isUpdating { false };

protected:
    /** Runs one exchange of the request pattern; replyFrame may be null for no reply. */
    bool exchange (const CommsPacket::Request& request, juce::uint8* replyFrame);

    /** The reading of each kind of device: fills information, which starts with the network
        texts, name and versions known so far and no properties. The base has no device behind
        it and reads nothing.
    */
    virtual bool readInformationInto (DeviceInformation& information);

    std::unique_ptr<ZVKCommsInterface> comms;

    // What the object knows of the device; see the class comment. The owner changes it only
    // with informationLock held; other threads read it only so.
    juce::String ipAddress { "---.---.---.---" };
    juce::String macAddress { "00-00-00-00-00-00" };
    juce::String subnetMask { "---.---.---.---" };
    Version hardwareVersion { 255, 255, 255 };
    Version firmwareVersion { 255, 255, 255 };
    juce::uint32 statusWord = 0;
    juce::String deviceName;
    juce::OwnedArray<DeviceProperty> properties;
    mutable std::mutex informationLock;

private:
    struct WrittenValue
    {
        juce::String name, value;
        juce::uint64 stamp;
    };

    /** The value of a write with its stamp, unless the list already holds something newer. */
    void takeWrittenValue (const WrittenValue& written);

    /** Everything known but the property list; takes informationLock, or has it held. */
    DeviceInformation getDetails() const;
    DeviceInformation detailsHeld() const;

    /** Takes everything of a read but its property list; informationLock held. */
    void takeDetails (const DeviceInformation& read);

    std::recursive_mutex exchangeMutex;

    // Every information read and property write is stamped, in the order the exchange lock
    // gives them. The object keeps the stamp of the read it holds and, per property, that of
    // a write newer than the read.
    std::atomic<juce::uint64> exchangeStamps { 0 };
    juce::uint64 stamp = 0;
    std::map<juce::String, juce::uint64> writesAfterRead;
    std::mutex writtenLock;
    std::vector<WrittenValue> writtenValues;

    // The one anchor of every device kind; DeviceRef gives holders their kind back.
    JUCE_DECLARE_WEAK_REFERENCEABLE (ZVKDevice)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVKDevice)
};
