#pragma once

#include "base/JuceCore.h"

/** One entry of a device's property list: the name (for built-in entries the text of the
    registry identifier), the value text, and whether the user may edit it.
*/
struct DeviceProperty
{
    juce::String name;
    juce::String value;
    bool editable = false;
};
