#pragma once

#include "base/JuceCore.h"

/** The question asked before "Update Firmware" is requested on the chosen rows.

    A W9 carries programme audio and restarts into its update mode as soon as the user says
    yes, before any file is chosen: its question says so and names every W9 it takes off air.
*/
struct FirmwareUpdateQuestion
{
    /** "Are you sure ?", followed for W9s by what happens now and one line per device. */
    static juce::String text (const juce::Array<juce::ValueTree>& deviceNodes);

    /** "Studio A (10.238.0.12)": the row's name, or its kind when it has none. */
    static juce::String describeDevice (const juce::ValueTree& deviceNode);
};
