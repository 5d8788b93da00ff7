#include "update/FailureReport.h"

FailureReport::FailureReport (const juce::String& first) : firstLine (first) {}

juce::String FailureReport::describe (const ZVKDevice& device)
{
    auto name = device.getName().trim();

    if (name.isEmpty())
        name = device.getTypeName();

    return name + " (" + device.getIPAddress() + ")";
}

void FailureReport::add (const ZVKDevice& device, const juce::String& why)
{
    add (describe (device), why);
}

void FailureReport::add (const juce::String& who, const juce::String& why)
{
    deviceLines.addIfNotAlreadyThere (who + ": " + why);
}

void FailureReport::addNote (const juce::String& note)
{
    notes.add (note);
}

juce::String FailureReport::getText() const
{
    auto text = firstLine;

    if (! deviceLines.isEmpty())
        text << "\n\n"
             << deviceLines.joinIntoString ("\n");

    if (! notes.isEmpty())
        text << "\n\n"
             << notes.joinIntoString ("\n");

    return text;
}
