#pragma once

#include <atomic>

#include "comms/Notifier.h"
#include "comms/W9DeviceListener.h"
#include "comms/ZVKDevice.h"

/** The W9 surround processor: its whole state is numbered float parameters. */
class W9Device : public ZVKDevice,
                 public Notifier<W9DeviceListener>
{
public:
    W9Device();
    ~W9Device() override;

    juce::String getTypeName() const override { return "W9"; }

    /** Only DeviceName, and only a name the device keeps whole (at most 15 bytes of UTF-8).
        The local list changes only once the device has taken the name.
    */
    bool setProperty (const juce::String& name, const juce::String& value) override;

    juce::String whyRefused (const juce::String& name, const juce::String& value) const override;

    /** Why a W9 cannot take this name, or empty text. */
    static juce::String whyNameRefused (const juce::String& name);

    /** Reads the alarm parameters and tells the listeners what changed. */
    bool pollStatus() override;

    /** The alarms active at the last poll, in the event log's words ("PSU 1 Fault",
        "Video Reference Unlocked", "Audio Sync Unlocked"); empty when all is well.
    */
    juce::StringArray getActiveAlarms() const;

    //==============================================================================
    static constexpr int blockBytes = 32;

    /** The parameters the device object itself reads. */
    // clang-format off
    enum Parameter
    {
        inputSelection      = 1026,
        audioSync1          = 1285,
        audioSync2          = 1286,
        audioSync3          = 1287,
        videoReference      = 1289,
        powerSupply1        = 1292,
        powerSupply2        = 1293
    };
    // clang-format on

    /** Command 0x18: value is 0.0 until a reply gives it. */
    bool readParameter (int number, float& value);

    /** Command 0x17: no reply is read. */
    bool writeParameter (int number, float value);

    /** Command 0x20: 32 bytes (eight little-endian floats); all zero on any failure. */
    bool readParameterBlock (int blockIndex, juce::uint8* output32);

    /** The n-th float (0 to 7) of a block read by readParameterBlock. */
    static float blockValue (const juce::uint8* block32, int n) noexcept;

    /** Command 0x03: announces one 4096-byte firmware block; waits for the answer. */
    bool sendFirmwareBlockHeader (int blockIndex, int blockCount, juce::uint32 crc);

    /** Command 0x01: one 32-byte chunk (0 to 127) of the announced block; waits for the answer. */
    bool sendFirmwareChunk (int chunkIndex, const juce::uint8* bytes32);

    /** One 4096-byte block of a firmware image: its header with the block's CRC-32, then its
        128 chunks. Stops at the first failed exchange.
    */
    bool writeFirmwareBlock (int blockIndex, const juce::uint8* block4096);

    /** A selection or count: the value truncated toward zero; 0 for values that fit no int
        (a device may send any bit pattern, NaN included).
    */
    static int toSelection (float value) noexcept;

    /** A switch or alarm value counts as on above one half. */
    static bool isOn (float value) noexcept { return value > 0.5f; }

protected:
    /** Status, name and network texts, then the seven built-in entries. */
    bool readInformationInto (DeviceInformation& information) override;

private:
    void updateAlarm (std::atomic<bool>& remembered, bool state, const std::function<void (W9DeviceListener&)>& tell);

    // Written by the poll on a worker, read by the window when it shows the alarms.
    std::atomic<bool> audioSyncLocked { true }, videoReferenceLocked { true };
    std::atomic<bool> supplyOn[2] = { true, true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (W9Device)
};
