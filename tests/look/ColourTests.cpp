#include "look/RemoteColours.h"

#include <gtest/gtest.h>

namespace
{
struct DerivedColour
{
    const char* name;
    juce::uint32 actual;
    juce::uint32 expected;
};

TEST (RemoteColours, DerivedColoursHaveTheirDefinedValues)
{
    // clang-format off
    const DerivedColour cases[] = {
        { "navyDark", RemoteColours::navyDark.getARGB(), 0xff0b3247 },
        { "navyDarker", RemoteColours::navyDarker.getARGB(), 0xff082535 },
        { "selection", RemoteColours::selection.getARGB(), 0x191a5480 },
        { "wash", RemoteColours::wash.getARGB(), 0x0c1a5480 },
        { "key-mapping background", RemoteColours::argb::keyMappingBackground, 0xff7d7d7d },
        { "W9 combo box", RemoteColours::slateComboBox.getARGB(), 0xffb3b8be },
        { "W9 tab", RemoteColours::slateTab.getARGB(), 0xffd3d6da },
        { "red darkened by 0.1", RemoteColours::faultRed.getARGB(), 0xffe70000 },
        { "toggle off", RemoteColours::argb::toggleOffGreen, 0xff002800 },
        { "toggle off rim", RemoteColours::argb::toggleOffRim, 0xff003200 },
    };
    // clang-format on

    for (auto& c : cases)
        EXPECT_EQ (c.actual, c.expected) << c.name;
}

TEST (RemoteColours, BaseColoursAreThePalette)
{
    // clang-format off
    const DerivedColour cases[] = {
        { "grey", RemoteColours::grey.getARGB(), 0xffaaaaaa },
        { "lightGrey", RemoteColours::lightGrey.getARGB(), 0xffcccccc },
        { "navy", RemoteColours::navy.getARGB(), 0xff0e3c56 },
        { "paleGrey", RemoteColours::paleGrey.getARGB(), 0xffeeeeee },
        { "blue", RemoteColours::blue.getARGB(), 0xff1a5480 },
        { "cream", RemoteColours::cream.getARGB(), 0xfffcf8ef },
        { "darkGrey", RemoteColours::darkGrey.getARGB(), 0xff777777 },
        { "slate", RemoteColours::slate.getARGB(), 0xff4a5564 },
        { "ink", RemoteColours::ink.getARGB(), 0xff17191c },
    };
    // clang-format on

    for (auto& c : cases)
        EXPECT_EQ (c.actual, c.expected) << c.name;
}

//==============================================================================
struct ArithmeticCase
{
    const char* what;
    juce::uint32 result;
    juce::uint32 expected;
};

TEST (ColourMaths, FollowsTheFormulasExactly)
{
    using namespace ColourMaths;

    // clang-format off
    const ArithmeticCase cases[] = {
        // 60 / 1.2 is exactly 50; single-precision arithmetic gives 49.
        { "darken navy 0.2", darken (0xff0e3c56u, 0.2), 0xff0b3247 },
        { "darken keeps alpha", darken (0x800e3c56u, 0.2), 0x800b3247 },
        { "darken white 1.0", darken (0xffffffffu, 1.0), 0xff7f7f7f },
        { "darken by 0", darken (0xff123456u, 0.0), 0xff123456 },
        // 255 - 136 / 1.05 = 125.48: the whole result is truncated, not the quotient.
        { "brighten dark grey 0.05", brighten (0xff777777u, 0.05), 0xff7d7d7d },
        { "brighten black 1.0", brighten (0xff000000u, 1.0), 0xff7f7f7f },
        { "brighten keeps alpha", brighten (0x00777777u, 0.05), 0x007d7d7d },
        { "brighten white", brighten (0xffffffffu, 3.0), 0xffffffff },
        // 0.1 x 255.996 = 25.6 -> 25, where rounding would give 26.
        { "alpha 0.1", withAlpha (0xff1a5480u, 0.1), 0x191a5480 },
        { "alpha 0.5", withAlpha (0xffffffffu, 0.5), 0x7fffffff },
        { "alpha 1.0", withAlpha (0x001a5480u, 1.0), 0xff1a5480 },
        { "alpha 0", withAlpha (0xff1a5480u, 0.0), 0x001a5480 },
        { "alpha above 1 is clipped", withAlpha (0x001a5480u, 1.5), 0xff1a5480 },
        { "alpha below 0 is clipped", withAlpha (0xff1a5480u, -0.5), 0x001a5480 },
    };
    // clang-format on

    for (auto& c : cases)
        EXPECT_EQ (c.result, c.expected) << c.what;
}

TEST (ColourMaths, ColourOverloadsMatchTheRawForms)
{
    const juce::Colour c (0xff4a5564);
    EXPECT_EQ (ColourMaths::darken (c, 0.4).getARGB(), ColourMaths::darken (c.getARGB(), 0.4));
    EXPECT_EQ (ColourMaths::brighten (c, 1.4).getARGB(), 0xffb3b8beu);
    EXPECT_EQ (ColourMaths::withAlpha (c, 0.75).getARGB(), 0xbf4a5564u);
}
}
