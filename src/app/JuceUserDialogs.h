#pragma once

#include "look/JuceGui.h"
#include "registry/UserDialogs.h"

#include <memory>
#include <vector>

/** The program's dialogs: JUCE's own alert boxes and file choosers, shown asynchronously.

    Any number of boxes and choosers may be open at once (a W9 can come back in update mode
    while a configuration is being saved; a desktop chooser leaves the window free for the
    next request). Each is kept until it is answered, so every flow that asked hears back.
*/
class JuceUserDialogs : public UserDialogs
{
public:
    /** With desktopChoosers, the desktop's own file chooser is used where one is installed
        (zenity or kdialog); without, always JUCE's chooser window.
    */
    explicit JuceUserDialogs (bool desktopChoosers = true);
    ~JuceUserDialogs() override;

    void showMessage (const juce::String& title, const juce::String& message, const juce::String& buttonText) override;
    void showWarning (const juce::String& title, const juce::String& message, const juce::String& buttonText) override;
    void askTwoButtons (const juce::String& title, const juce::String& message,
                        const juce::String& firstButton, const juce::String& secondButton,
                        std::function<void (bool)> onAnswer) override;
    void chooseFileToOpen (const juce::String& title, const juce::File& start, const juce::String& patterns,
                           std::function<void (std::optional<juce::File>)> onChosen) override;
    void chooseFileToSave (const juce::String& title, const juce::File& start, const juce::String& patterns,
                           std::function<void (std::optional<juce::File>)> onChosen) override;

    /** The choosers shown and not answered yet. */
    int getNumOpenChoosers() const noexcept { return (int) openChoosers.size(); }

    /** The patterns with each one's extension written in every mix of upper and lower case
        ("*.bin" gives "*.bin;*.biN;...;*.BIN"). File names are case-sensitive here, and so
        are the desktop choosers' filters, which would otherwise hide "FW.BIN" from "*.bin".
        An extension of more than maxCaseLetters letters is given as written, in lower case
        and in upper case only.
    */
    static juce::String patternsForEveryCase (const juce::String& patterns);

    static constexpr int maxCaseLetters = 6;

private:
    void launchChooser (const juce::String& title, const juce::File& start, const juce::String& patterns,
                        int flags, std::function<void (std::optional<juce::File>)> onChosen);

    class BoxKeeper;

    const bool useDesktopChoosers;
    std::unique_ptr<BoxKeeper> boxKeeper;

    // A chooser must outlive its dialog: destroying it closes the dialog without calling back.
    std::vector<std::unique_ptr<juce::FileChooser>> openChoosers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JuceUserDialogs)
};
