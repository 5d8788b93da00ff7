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

    /** An image from the program's compiled-in artwork, by its file name ("AddIcon.png"). */
    juce::Image resourceImage (const char* fileName);
}
