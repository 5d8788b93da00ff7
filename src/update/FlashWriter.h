#pragma once

#include "comms/BrowserDevice.h"
#include "update/UpdateStopRequest.h"

#include <set>

/** The flash primitives of a browser device over its connection (commands 0x81, 0x83, 0x84,
    0x85), moving data in 32-byte pieces, one exchange each.

    It remembers which sectors this run has erased, so that a write never lands in a sector
    still holding old data, and a sector holding data of this run is never erased again.
*/
class FlashWriter
{
public:
    static constexpr juce::uint32 sectorBytes = 262144;
    static constexpr juce::uint32 maxSectorNumber = 0xFFFF;   // the command carries 16 bits

    explicit FlashWriter (BrowserDevice& device);

    BrowserDevice& getDevice() noexcept { return device; }

    /** Erases one sector and remembers it. */
    bool eraseSector (juce::uint32 sectorNumber);

    /** Erases every sector that the range touches and this run has not erased yet, from the
        lowest up. False when one cannot be erased or lies beyond the flash's address range.
    */
    bool eraseAhead (juce::uint64 address, juce::uint64 numBytes);

    /** Sets the address, then programs the bytes in pieces of up to 32. */
    bool write (juce::uint64 address, const juce::uint8* bytes, size_t numBytes);

    /** Programs bytes at the address set before, in pieces of up to 32. */
    bool writePieces (const juce::uint8* bytes, size_t numBytes);

    /** Sets the address, then reads the bytes in pieces of up to 32. */
    bool read (juce::uint64 address, juce::uint8* output, size_t numBytes);

    static juce::uint32 sectorOf (juce::uint64 address) noexcept { return (juce::uint32) (address / sectorBytes); }

    /** While a request is given, every erase and write looks at it before it begins and, once a
        stop is asked for, fails without sending anything. Null: they always go ahead.
    */
    void stopWhenAsked (UpdateStopRequest* request) noexcept { stop = request; }

    /** Whether [address, address + numBytes) lies inside the 32-bit address range. */
    static bool fits (juce::uint64 address, juce::uint64 numBytes) noexcept
    {
        return address + numBytes <= 0x100000000ull;
    }

private:
    BrowserDevice& device;
    std::set<juce::uint32> erased;
    UpdateStopRequest* stop = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlashWriter)
};
