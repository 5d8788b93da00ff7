#pragma once

#include "GallerySheet.h"

/** The gallery's sheets, each written into folder; every function returns its number of
    failed writes.
*/
namespace Gallery
{
int writeRemoteLookSheets (const juce::File& folder);
int writeW9LookSheets (const juce::File& folder);
int writeWidgetSheets (const juce::File& folder);
int writePageSheets (const juce::File& folder);
int writeArtworkSheet (const juce::File& folder);

/** The device tree's rows and notices, and the sort dialog. */
int writeViewSheets (const juce::File& folder);

/** The W9 editor's pages with live values from a simulated W9 on loopback. */
int writeW9EditorSheets (const juce::File& folder);

/** The Upmix and Downmix pages polling a simulated W9, their meters moving. */
int writeW9MixerSheets (const juce::File& folder);

/** An image from the program's compiled-in artwork, by its file name ("AddIcon.png"). */
juce::Image resourceImage (const char* fileName);
}
