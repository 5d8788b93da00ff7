#include "app/QuitSignalHandler.h"

#include "comms/ZVKEthernetDevice.h"

#include <csignal>

namespace
{
volatile std::sig_atomic_t quitRequested = 0;

extern "C" void onQuitSignal (int)
{
    quitRequested = 1;

    // A quit must not wait for hosts that have vanished (an atomic store: safe in a handler).
    ZVKEthernetDevice::abandonAllConnects();
}

const int handledSignals[] = { SIGINT, SIGTERM, SIGHUP };
}

QuitSignalHandler::QuitSignalHandler (std::function<void()> onSignal)
    : quitAsked (std::move (onSignal))
{
    struct sigaction action
    {};
    action.sa_handler = onQuitSignal;
    // No SA_RESTART: with it an open embedded browser kept the program from quitting. The
    // program's own socket and file calls retry a call that a signal interrupted.
    action.sa_flags = 0;
    sigemptyset (&action.sa_mask);

    for (auto s : handledSignals)
        sigaction (s, &action, nullptr);

    startTimer (100);
}

QuitSignalHandler::~QuitSignalHandler()
{
    stopTimer();

    for (auto s : handledSignals)
        std::signal (s, SIG_DFL);
}

void QuitSignalHandler::timerCallback()
{
    if (quitRequested != 0)
    {
        quitRequested = 0;

        if (quitAsked != nullptr)
            quitAsked();
    }
}
