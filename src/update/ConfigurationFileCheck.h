#pragma once

#include "base/JuceCore.h"

/** Why a ".SET" file cannot be loaded into a device, told before anything is sent. */
struct ConfigurationFileCheck
{
    /** Empty when the file can be loaded; otherwise what is wrong with it, for the user
        ("line 7 of "Studio.SET" holds 63 bytes, more than the 49 a line may hold").
    */
    static juce::String problemWith (const juce::File& file);
};
