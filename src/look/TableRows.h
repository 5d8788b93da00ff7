#pragma once

#include "look/JuceGui.h"

/** How the program's tables (events, inventory) draw their rows: alternate rows washed in the
    window's blue, the selected ones deeper, and a cell's text in black, or in bold fault red
    where it says something is wrong.
*/
namespace TableRows
{
void paintBackground (juce::Graphics& g, int row, bool selected);
void paintCell (juce::Graphics& g, const juce::String& text, int width, int height, bool isFault);
}
