#pragma once

#include "look/ColourMaths.h"

/** The palette of the program's windows.

    The base colours come first, then the ones derived from them with the arithmetic of
    ColourMaths; each derived value is checked against its expected ARGB at compile time.
*/
namespace RemoteColours
{
namespace argb
{
constexpr std::uint32_t grey = 0xffaaaaaa;
constexpr std::uint32_t lightGrey = 0xffcccccc;
constexpr std::uint32_t navy = 0xff0e3c56;
constexpr std::uint32_t paleGrey = 0xffeeeeee;
constexpr std::uint32_t blue = 0xff1a5480;
constexpr std::uint32_t cream = 0xfffcf8ef;
constexpr std::uint32_t darkGrey = 0xff777777;
constexpr std::uint32_t slate = 0xff4a5564;
constexpr std::uint32_t ink = 0xff17191c;

constexpr std::uint32_t navyDark = ColourMaths::darken (navy, 0.2);
constexpr std::uint32_t navyDarker = ColourMaths::darken (navy, 0.6);
constexpr std::uint32_t selection = ColourMaths::withAlpha (blue, 0.1);
constexpr std::uint32_t wash = ColourMaths::withAlpha (blue, 0.05);

// Colours of single drawings, derived the same way.
constexpr std::uint32_t keyMappingBackground = ColourMaths::brighten (darkGrey, 0.05);
constexpr std::uint32_t slateComboBox = ColourMaths::brighten (slate, 1.4);
constexpr std::uint32_t slateTab = ColourMaths::brighten (slate, 3.2);
constexpr std::uint32_t faultRed = ColourMaths::darken (0xffff0000, 0.1);
constexpr std::uint32_t toggleOnGreen = 0xff42ff00;
constexpr std::uint32_t toggleOffGreen = ColourMaths::darken (0xff006400, 1.5);
constexpr std::uint32_t toggleOffRim = ColourMaths::darken (0xff006400, 1.0);
constexpr std::uint32_t lampGreen = 0xff90ee90;

static_assert (navyDark == 0xff0b3247, "navy darkened by 0.2");
static_assert (navyDarker == 0xff082535, "navy darkened by 0.6");
static_assert (selection == 0x191a5480, "blue at alpha 0.1");
static_assert (wash == 0x0c1a5480, "blue at alpha 0.05");
static_assert (keyMappingBackground == 0xff7d7d7d, "dark grey brightened by 0.05");
static_assert (slateComboBox == 0xffb3b8be, "slate brightened by 1.4");
static_assert (slateTab == 0xffd3d6da, "slate brightened by 3.2");
static_assert (faultRed == 0xffe70000, "red darkened by 0.1");
static_assert (toggleOffGreen == 0xff002800, "dark green darkened by 1.5");
static_assert (toggleOffRim == 0xff003200, "dark green darkened by 1.0");
}

inline const juce::Colour grey { argb::grey };
inline const juce::Colour lightGrey { argb::lightGrey };
inline const juce::Colour navy { argb::navy };
inline const juce::Colour paleGrey { argb::paleGrey };
inline const juce::Colour blue { argb::blue };
inline const juce::Colour cream { argb::cream };
inline const juce::Colour darkGrey { argb::darkGrey };
inline const juce::Colour navyDark { argb::navyDark };
inline const juce::Colour navyDarker { argb::navyDarker };
inline const juce::Colour selection { argb::selection };
inline const juce::Colour wash { argb::wash };

/** The W9 editor's own two colours. */
inline const juce::Colour slate { argb::slate };
inline const juce::Colour ink { argb::ink };

/** The W9 editor's tab colour and its combo-box face, both from slate. */
inline const juce::Colour slateTab { argb::slateTab };
inline const juce::Colour slateComboBox { argb::slateComboBox };

/** The red of fault crosses: pure red darkened by 0.1. */
inline const juce::Colour faultRed { argb::faultRed };

/** The light green of lamps and ticked toggles. */
inline const juce::Colour lampGreen { argb::lampGreen };
}
