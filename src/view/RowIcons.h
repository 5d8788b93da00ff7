#pragma once

#include "look/JuceGui.h"

/** The icons of the device rows, compiled into the program. */
namespace RowIcons
{
/** 18 x 12 cog, red: the device's editor is open. */
juce::Image open();

/** 18 x 12 cog, dark grey: the device is reachable. */
juce::Image online();

/** 18 x 13 exclamation mark, drawn as a mask in the row's text colour. */
juce::Image status();
}
