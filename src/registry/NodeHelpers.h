#pragma once

#include "base/JuceCore.h"

/** The first direct child of tree whose property equals value; failing that, the same search
    in each child in order, recursively (each level's direct children before their descendants).
    Returns an invalid tree when nothing matches.
*/
juce::ValueTree findNodeWithProperty (const juce::Identifier& property, const juce::ValueTree& tree,
                                      const juce::var& value);

/** True for properties the user may see: those whose names do not end in "_RO". */
bool isUserProperty (const juce::Identifier& name);
