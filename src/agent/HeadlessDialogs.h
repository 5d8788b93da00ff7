#pragma once

#include "registry/UserDialogs.h"

#include <ostream>

/** The dialogs of a program that nobody watches: messages and warnings become lines on the
    given stream (standard error, which the journal takes under systemd), every question is
    answered with its second button ("no") and every file choice is cancelled.
*/
class HeadlessDialogs : public UserDialogs
{
public:
    explicit HeadlessDialogs (std::ostream& out);

    void showMessage (const juce::String& title, const juce::String& message, const juce::String& buttonText) override;
    void showWarning (const juce::String& title, const juce::String& message, const juce::String& buttonText) override;
    void askTwoButtons (const juce::String& title, const juce::String& message, const juce::String& firstButton,
                        const juce::String& secondButton, std::function<void (bool firstChosen)> onAnswer) override;
    void chooseFileToOpen (const juce::String& title, const juce::File& start, const juce::String& patterns,
                           std::function<void (std::optional<juce::File>)> onChosen) override;
    void chooseFileToSave (const juce::String& title, const juce::File& start, const juce::String& patterns,
                           std::function<void (std::optional<juce::File>)> onChosen) override;

private:
    void say (const char* kind, const juce::String& title, const juce::String& message);

    std::ostream& out;
};
