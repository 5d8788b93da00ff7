#pragma once

#include "base/JuceCore.h"

#include <functional>

class FirmwareUpdates;
class UserDialogs;

/** How the program quits while firmware is being sent to devices.

    With no transfer running it quits at once. Otherwise a quit asked from the window is put to
    the user first (how many devices, and that quitting waits for them); a quit signal is not.
    Then every transfer is stopped at its next safe point, and the program quits once each has
    ended, its outcome logged and stored, and every W9 has been told to leave its update mode.
    The message loop runs on meanwhile, so the window goes on drawing; waitingChanged gives the
    words to show while it waits (an empty text when there is nothing to show).
*/
class QuitGate : private juce::Timer
{
public:
    /** quitNow ends the program; it is called once, on the message thread. */
    QuitGate (FirmwareUpdates& updates, UserDialogs& dialogs, std::function<void()> quitNow);
    ~QuitGate() override;

    /** A quit asked from the window (askFirst) or by a quit signal. Asked again while the
        question is open, a signal goes ahead without the answer; asked while the quit
        already waits, nothing more happens.
    */
    void requestQuit (bool askFirst);

    bool isAsking() const noexcept { return state == State::asking; }
    bool isWaiting() const noexcept { return state == State::waiting; }

    /** Told the words to show while the quit waits, whenever they change. */
    std::function<void (const juce::String&)> waitingChanged;

    /** The question put before a quit from the window. */
    static juce::String questionText (int numRunning);

    /** What the window says while the quit waits. */
    static juce::String waitingText (int numRunning, int numLeavesInHand);

    static inline const juce::String quitButton { "Quit" };
    static inline const juce::String cancelButton { "Cancel" };

    /** How often the words are brought up to date while the quit waits. */
    static constexpr int refreshIntervalMs = 200;

private:
    enum class State
    {
        idle,
        asking,
        waiting,
        done
    };

    void startWaiting();
    void ended();
    void timerCallback() override;
    void showWaiting();

    FirmwareUpdates& updates;
    UserDialogs& dialogs;
    std::function<void()> quitNow;
    State state = State::idle;
    juce::String shown;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QuitGate)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuitGate)
};
