#pragma once

#include "base/JuceCore.h"

#include <vector>

class UserDialogs;

/** "Export...": a list as shown, written as CSV through the program's checked, atomic file
    writing; a file that cannot be written is said in a box, never claimed.
*/
namespace CsvExport
{
/** Writes the header and rows to file; false (after the box) when that failed. */
bool write (UserDialogs& dialogs, const juce::File& file, const juce::StringArray& header,
            const std::vector<juce::StringArray>& rows);

/** Asks for a file (suggestedName in the documents folder; ".csv" added when the name has
    another ending), then writes what table gives at that moment. Nothing happens on cancel, or
    once alive says the list has gone.
*/
void askAndWrite (UserDialogs& dialogs, const juce::String& suggestedName,
                  std::function<bool()> alive,
                  std::function<std::pair<juce::StringArray, std::vector<juce::StringArray>>()> table);
}
