#include "view/CsvExport.h"

#include "base/CsvText.h"
#include "registry/TreeFiles.h"
#include "registry/UserDialogs.h"

namespace CsvExport
{
bool write (UserDialogs& dialogs, const juce::File& file, const juce::StringArray& header,
            const std::vector<juce::StringArray>& rows)
{
    const auto text = CsvText::table (header, rows);

    if (TreeFiles::replaceFileContent (file, text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return true;

    dialogs.showWarning ("Export", "The list could not be written to " + file.getFullPathName() + ".");
    return false;
}

void askAndWrite (UserDialogs& dialogs, const juce::String& suggestedName, std::function<bool()> alive,
                  std::function<std::pair<juce::StringArray, std::vector<juce::StringArray>>()> table)
{
    const auto start = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (suggestedName);

    dialogs.chooseFileToSave ("Export", start, "*.csv", [&dialogs, alive, table] (std::optional<juce::File> file) {
        if (! file.has_value() || ! alive())
            return;

        const auto target = file->hasFileExtension ("csv") ? *file : file->withFileExtension ("csv");
        const auto [header, rows] = table();
        write (dialogs, target, header, rows);
    });
}
}
