#pragma once

#include "app/JuceGui.h"
#include "registry/UserDialogs.h"

/** The program's dialogs: JUCE's own alert boxes and file choosers, shown asynchronously. */
class JuceUserDialogs : public UserDialogs
{
public:
    JuceUserDialogs() = default;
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

private:
    void launchChooser (const juce::String& title, const juce::File& start, const juce::String& patterns,
                        int flags, std::function<void (std::optional<juce::File>)> onChosen);

    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JuceUserDialogs)
};
