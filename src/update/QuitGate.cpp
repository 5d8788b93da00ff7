#include "update/QuitGate.h"

#include "update/FirmwareUpdates.h"
#include "registry/UserDialogs.h"

QuitGate::QuitGate (FirmwareUpdates& u, UserDialogs& d, std::function<void()> q)
    : updates (u), dialogs (d), quitNow (std::move (q))
{
}

QuitGate::~QuitGate()
{
    stopTimer();
}

//==============================================================================
juce::String QuitGate::questionText (int numRunning)
{
    const auto what = numRunning == 1 ? juce::String ("A firmware update is running on 1 device.")
                                      : "Firmware updates are running on " + juce::String (numRunning) + " devices.";

    return what + " Quitting now stops each one at the next point where its device is safe "
                  "(a device already storing its new firmware finishes first) and waits for that "
                  "before the program closes. A stopped update has to be run again.\n\n"
                  "Quit anyway?";
}

juce::String QuitGate::waitingText (int numRunning, int numLeavesInHand)
{
    if (numRunning > 0)
        return "Quitting: waiting for " + juce::String (numRunning) + (numRunning == 1 ? " firmware update" : " firmware updates") + " to reach a safe point...";

    if (numLeavesInHand > 0)
        return "Quitting: taking the devices out of their update mode...";

    return "Quitting...";
}

//==============================================================================
void QuitGate::requestQuit (bool askFirst)
{
    if (state == State::waiting || state == State::done)
        return;

    if (updates.getNumRunning() == 0)
    {
        // Nothing to wait for: devices waiting for an answer are sent back as the registry goes.
        ended();
        return;
    }

    if (! askFirst)
    {
        startWaiting();
        return;
    }

    if (state == State::asking)
        return;

    state = State::asking;
    juce::WeakReference<QuitGate> self (this);

    dialogs.askTwoButtons ("ZVK Remote", questionText (updates.getNumRunning()), quitButton, cancelButton,
                           [self] (bool quit) {
                               // A quit signal may have gone ahead while the box was open.
                               if (self == nullptr || self->state != State::asking)
                                   return;

                               if (quit)
                                   self->startWaiting();
                               else
                                   self->state = State::idle;
                           });
}

void QuitGate::startWaiting()
{
    state = State::waiting;
    showWaiting();
    startTimer (refreshIntervalMs);

    juce::WeakReference<QuitGate> self (this);

    updates.endForQuit ([self] {
        if (self != nullptr)
            self->ended();
    });
}

void QuitGate::ended()
{
    stopTimer();
    state = State::done;

    if (quitNow != nullptr)
        quitNow();
}

void QuitGate::timerCallback()
{
    if (state == State::waiting)
        showWaiting();
}

void QuitGate::showWaiting()
{
    const auto text = waitingText (updates.getNumRunning(), updates.getNumLeavesInHand());

    if (text != shown)
    {
        shown = text;

        if (waitingChanged != nullptr)
            waitingChanged (text);
    }
}
