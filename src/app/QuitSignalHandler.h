#pragma once

#include "app/JuceGui.h"

/** Turns SIGINT, SIGTERM and SIGHUP into an orderly quit on the message thread, so that a
    program stopped from a terminal or a service manager still writes its files: every device
    is stored offline and the event log is closed.
*/
class QuitSignalHandler : private juce::Timer
{
public:
    QuitSignalHandler();
    ~QuitSignalHandler() override;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuitSignalHandler)
};
