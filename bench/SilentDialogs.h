#pragma once

#include "registry/UserDialogs.h"

#include <cstdio>

/** Dialogs for a benchmark: questions are answered no, choosers cancelled, and any box is
    printed and counted, since it is a failure of the run (a file that could not be written).
*/
struct SilentDialogs : public UserDialogs
{
    void showMessage (const juce::String&, const juce::String& m, const juce::String&) override
    {
        std::printf ("box: %s\n", m.toRawUTF8());
        ++boxes;
    }
    void showWarning (const juce::String&, const juce::String& m, const juce::String&) override
    {
        std::printf ("box: %s\n", m.toRawUTF8());
        ++boxes;
    }
    void askTwoButtons (const juce::String&, const juce::String&, const juce::String&, const juce::String&,
                        std::function<void (bool)> answer) override { answer (false); }
    void chooseFileToOpen (const juce::String&, const juce::File&, const juce::String&,
                           std::function<void (std::optional<juce::File>)> chosen) override { chosen ({}); }
    void chooseFileToSave (const juce::String&, const juce::File&, const juce::String&,
                           std::function<void (std::optional<juce::File>)> chosen) override { chosen ({}); }

    int boxes = 0;
};
