#include "view/ViewTestHelpers.h"

// Runs before main, and so before JUCE opens its display.
static const bool windowManagerAtomsReady = (zvktest::ensureWindowManagerAtoms(), true);
