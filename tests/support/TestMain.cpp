#include "registry/JuceCore.h"

#include <gtest/gtest.h>

// Every test binary runs on a JUCE message thread of its own, so timers, async updates and
// value-tree listeners behave as in the program.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
