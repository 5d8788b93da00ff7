#pragma once

#include "comms/ZVKDevice.h"

/** The text of a box that tells of something that failed: its own first line, then one line
    for each device that failed, naming it by name and address, and why.
*/
class FailureReport
{
public:
    explicit FailureReport (const juce::String& firstLine);

    /** "Studio A (10.238.0.12): why". */
    void add (const ZVKDevice& device, const juce::String& why);

    /** A device known only by a description (one whose object is gone). */
    void add (const juce::String& who, const juce::String& why);

    /** A line that concerns all of them, after the devices. */
    void addNote (const juce::String& note);

    bool hasDevices() const noexcept { return ! deviceLines.isEmpty(); }
    juce::String getText() const;

    /** "Studio A (10.238.0.12)", or the kind of device when it has no name. */
    static juce::String describe (const ZVKDevice& device);

private:
    juce::String firstLine;
    juce::StringArray deviceLines, notes;
};
