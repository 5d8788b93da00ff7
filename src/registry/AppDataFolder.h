#pragma once

#include "base/JuceCore.h"

/** The user's application-data folder: $XDG_CONFIG_HOME when it is set to an absolute path,
    otherwise ~/.config. Every file of the program lives in its sub-folder "ZVK Remote".

    JUCE's userApplicationDataDirectory ignores XDG_CONFIG_HOME on Linux, so this is the one
    place that decides.
*/
juce::File getApplicationDataFolder();

/** The program's own folder inside the application-data folder. */
juce::File getProgramFolder();
