#pragma once

#include "base/JuceCore.h"
#include "registry/UserDialogs.h"

#include <deque>
#include <functional>
#include <string>

namespace zvktest
{
/** Runs the message loop until pred is true or timeoutMs has passed; returns pred(). */
bool pumpUntil (const std::function<bool()>& pred, int timeoutMs);

/** Runs the message loop for ms milliseconds. */
void pumpFor (int ms);

/** A loopback address of this process's own (127.A.B.host, A and B from the process id), so
    that test programs running side by side never share a simulated device's address.
*/
std::string processLoopbackAddress (int host);

/** Points XDG_CONFIG_HOME at a fresh temporary folder for its lifetime. */
class ScopedConfigFolder
{
public:
    ScopedConfigFolder();
    ~ScopedConfigFolder();

    juce::File getFolder() const { return folder; }
    juce::File programFolder() const { return folder.getChildFile ("ZVK Remote"); }

private:
    juce::File folder;
    juce::String previous;
    bool hadPrevious = false;
};

/** Scripted answers to the program's dialogs; records what was asked. */
class FakeDialogs : public UserDialogs
{
public:
    struct Shown
    {
        juce::String kind, title, message;
        juce::StringArray buttons;
    };

    std::vector<Shown> shown;
    std::deque<bool> twoButtonAnswers;   // true = first button
    std::deque<std::optional<juce::File>> fileAnswers;   // nullopt = cancelled

    /** When set, a question without a scripted answer stays open (as a box the user has not
        answered yet) instead of being answered with the second button.
    */
    bool leaveUnscriptedQuestionsOpen = false;

    void showMessage (const juce::String& title, const juce::String& message, const juce::String& button) override;
    void showWarning (const juce::String& title, const juce::String& message, const juce::String& button) override;
    void askTwoButtons (const juce::String& title, const juce::String& message,
                        const juce::String& first, const juce::String& second,
                        std::function<void (bool)> onAnswer) override;
    void chooseFileToOpen (const juce::String& title, const juce::File& start, const juce::String& patterns,
                           std::function<void (std::optional<juce::File>)> onChosen) override;
    void chooseFileToSave (const juce::String& title, const juce::File& start, const juce::String& patterns,
                           std::function<void (std::optional<juce::File>)> onChosen) override;

    int count (const juce::String& kind) const;

private:
    void answerFile (const juce::String& kind, const juce::String& title, const juce::String& patterns,
                     std::function<void (std::optional<juce::File>)> onChosen);
};
}
