#pragma once

// The core library (registry, comms, update) uses only these JUCE modules: nothing here may
// depend on the GUI modules, so that its tests run without a display.
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>
