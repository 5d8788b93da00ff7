#include "agent/HeadlessDialogs.h"

HeadlessDialogs::HeadlessDialogs (std::ostream& o) : out (o) {}

void HeadlessDialogs::say (const char* kind, const juce::String& title, const juce::String& message)
{
    // One line each, whatever the text holds, so that the journal keeps it as one entry.
    const auto line = (title + ": " + message).replaceCharacters ("\r\n", "  ");
    out << "zvk-agent: " << kind << line.toStdString() << std::endl;
}

void HeadlessDialogs::showMessage (const juce::String& title, const juce::String& message, const juce::String&)
{
    say ("", title, message);
}

void HeadlessDialogs::showWarning (const juce::String& title, const juce::String& message, const juce::String&)
{
    say ("warning: ", title, message);
}

void HeadlessDialogs::askTwoButtons (const juce::String& title, const juce::String& message, const juce::String&,
                                     const juce::String& secondButton, std::function<void (bool)> onAnswer)
{
    say ("", title, message + " [answered: " + secondButton + "]");

    if (onAnswer)
        onAnswer (false);
}

void HeadlessDialogs::chooseFileToOpen (const juce::String& title, const juce::File&, const juce::String&,
                                        std::function<void (std::optional<juce::File>)> onChosen)
{
    say ("", title, "no file chosen: nobody is here to choose one");

    if (onChosen)
        onChosen (std::nullopt);
}

void HeadlessDialogs::chooseFileToSave (const juce::String& title, const juce::File&, const juce::String&,
                                        std::function<void (std::optional<juce::File>)> onChosen)
{
    say ("", title, "no file chosen: nobody is here to choose one");

    if (onChosen)
        onChosen (std::nullopt);
}
