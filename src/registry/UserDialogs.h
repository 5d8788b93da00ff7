#pragma once

#include "base/JuceCore.h"

#include <functional>
#include <optional>

/** Every message box and file chooser the program shows goes through this interface. The
    program answers with JUCE's own boxes; tests answer with scripted replies.

    Answers arrive through callbacks, which may run before the call returns (scripted answers)
    or later on the message thread (real boxes).
*/
class UserDialogs
{
public:
    virtual ~UserDialogs() = default;

    /** A message with one button. */
    virtual void showMessage (const juce::String& title, const juce::String& message,
                              const juce::String& buttonText = "OK") = 0;

    /** A warning message with one button. */
    virtual void showWarning (const juce::String& title, const juce::String& message,
                              const juce::String& buttonText = "OK") = 0;

    /** A question with two buttons; onAnswer gets true for the first button. */
    virtual void askTwoButtons (const juce::String& title, const juce::String& message,
                                const juce::String& firstButton, const juce::String& secondButton,
                                std::function<void (bool firstChosen)> onAnswer) = 0;

    /** A file to open; onChosen gets no file when the user cancels. */
    virtual void chooseFileToOpen (const juce::String& title, const juce::File& start,
                                   const juce::String& patterns,
                                   std::function<void (std::optional<juce::File>)> onChosen) = 0;

    /** A file to save to; onChosen gets no file when the user cancels. */
    virtual void chooseFileToSave (const juce::String& title, const juce::File& start,
                                   const juce::String& patterns,
                                   std::function<void (std::optional<juce::File>)> onChosen) = 0;
};
