#pragma once

#include "look/JuceGui.h"

#include <functional>

/** Turns SIGINT, SIGTERM and SIGHUP into an orderly quit on the message thread, so that a
    program stopped from a terminal or a service manager still writes its files: running
    firmware updates end at a safe point and are logged, every device is stored offline and
    the event log is closed.
*/
class QuitSignalHandler : private juce::Timer
{
public:
    /** quitAsked runs on the message thread after each signal (at most every 100 ms). */
    explicit QuitSignalHandler (std::function<void()> quitAsked);
    ~QuitSignalHandler() override;

private:
    void timerCallback() override;

    std::function<void()> quitAsked;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuitSignalHandler)
};
