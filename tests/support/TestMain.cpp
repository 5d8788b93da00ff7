#include "base/JuceCore.h"
#include "registry/UdpDiscovery.h"

#include <gtest/gtest.h>

// Every test binary runs on a JUCE message thread of its own, so timers, async updates and
// value-tree listeners behave as in the program.
int main (int argc, char** argv)
{
    // No test may reach a real network, whatever broadcast address or port it passes.
    UdpDiscovery::confineToLoopback();

    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
