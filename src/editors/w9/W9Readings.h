#pragma once

#include "comms/W9Device.h"

#include <array>
#include <map>
#include <optional>

/** What one refresh tick of a W9 page read from its device.

    A page's reader fills it on a worker, in the tick's request order; the page then shows it on
    the message thread. A failed single read is kept as 0.0 (what the device operation leaves),
    and remembered as unanswered: a page shows such a value as not read, never as that 0.0.
*/
class W9Readings
{
public:
    W9Readings() = default;

    /** Reads one parameter and keeps it; returns what the page shows (0.0 when the read failed). */
    float read (W9Device& device, int parameter);

    /** Reads level block 0 (inputs) then block 1 (outputs); false when either failed. */
    bool readLevels (W9Device& device);

    /** Reads a name (selector 0 the device, n preset n) and keeps its 16 bytes. */
    void readName (W9Device& device, int selector);

    /** A value kept by read, or 0.0 when the tick did not read it. */
    float get (int parameter) const;

    /** The value the device answered, or nothing when the tick did not read it or the device
        did not answer.
    */
    std::optional<float> valueOf (int parameter) const;

    /** True when the tick read this parameter (whether or not the device answered). */
    bool has (int parameter) const { return values.count (parameter) != 0; }

    /** Value n (0 to 7) of the input (block 0) or output (block 1) levels. */
    float inputLevel (int n) const noexcept { return W9Device::blockValue (inputs.data(), n); }
    float outputLevel (int n) const noexcept { return W9Device::blockValue (outputs.data(), n); }

    /** The text of a name read by readName, or an empty text when the tick did not read it. */
    juce::String getName (int selector) const;

    /** The text of a name the device answered, or nothing when it was not read or not answered. */
    std::optional<juce::String> nameOf (int selector) const;

private:
    std::map<int, float> values;
    std::map<int, bool> answered;
    std::array<juce::uint8, W9Device::blockBytes> inputs {}, outputs {};
    std::map<int, std::array<juce::uint8, ZVKDevice::nameBytes>> names;
    std::map<int, bool> namesAnswered;
};
