#pragma once

#include "app/JuceGui.h"

/** The palette of the program's main windows. */
namespace RemoteColours
{
    inline const juce::Colour blue { 0xff1a5480 };
}
