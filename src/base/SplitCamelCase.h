#pragma once

#include "base/JuceCore.h"

/** The display name of a property identifier: "DeviceName" becomes "Device Name",
    "IPAddress" becomes "IP Address". A name that already contains a blank is returned as it is.

    A blank goes before each upper-case letter that follows a letter that is not upper case, or
    that follows an upper-case letter and is followed by one that is not (the start of a word
    after an abbreviation); leading blanks are removed.
*/
juce::String splitCamelCase (const juce::String& name);
