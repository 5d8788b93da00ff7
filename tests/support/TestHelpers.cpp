#include "support/TestHelpers.h"

#include <cstdlib>

#include <unistd.h>

namespace zvktest
{
std::string processLoopbackAddress (int host)
{
    const auto pid = (int) ::getpid();
    return "127." + std::to_string (20 + pid % 200) + "." + std::to_string ((pid / 200) % 250 + 1) + "." + std::to_string (host);
}

bool pumpUntil (const std::function<bool()>& pred, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! pred())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return pred();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

void pumpFor (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;

    while (juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

//==============================================================================
ScopedConfigFolder::ScopedConfigFolder()
{
    if (auto* old = std::getenv ("XDG_CONFIG_HOME"))
    {
        previous = old;
        hadPrevious = true;
    }

    folder = juce::File::createTempFile ("zvk-config");
    folder.createDirectory();
    ::setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
}

ScopedConfigFolder::~ScopedConfigFolder()
{
    if (hadPrevious)
        ::setenv ("XDG_CONFIG_HOME", previous.toRawUTF8(), 1);
    else
        ::unsetenv ("XDG_CONFIG_HOME");

    folder.deleteRecursively();
}

//==============================================================================
void FakeDialogs::showMessage (const juce::String& title, const juce::String& message, const juce::String& button)
{
    shown.push_back ({ "message", title, message, { button } });
}

void FakeDialogs::showWarning (const juce::String& title, const juce::String& message, const juce::String& button)
{
    shown.push_back ({ "warning", title, message, { button } });
}

void FakeDialogs::askTwoButtons (const juce::String& title, const juce::String& message,
                                 const juce::String& first, const juce::String& second,
                                 std::function<void (bool)> onAnswer)
{
    shown.push_back ({ "question", title, message, { first, second } });

    bool answer = false;

    if (! twoButtonAnswers.empty())
    {
        answer = twoButtonAnswers.front();
        twoButtonAnswers.pop_front();
    }
    else if (leaveUnscriptedQuestionsOpen)
    {
        return;
    }

    if (onAnswer)
        onAnswer (answer);
}

void FakeDialogs::chooseFileToOpen (const juce::String& title, const juce::File&, const juce::String& patterns,
                                    std::function<void (std::optional<juce::File>)> onChosen)
{
    answerFile ("open", title, patterns, std::move (onChosen));
}

void FakeDialogs::chooseFileToSave (const juce::String& title, const juce::File&, const juce::String& patterns,
                                    std::function<void (std::optional<juce::File>)> onChosen)
{
    answerFile ("save", title, patterns, std::move (onChosen));
}

void FakeDialogs::answerFile (const juce::String& kind, const juce::String& title, const juce::String& patterns,
                              std::function<void (std::optional<juce::File>)> onChosen)
{
    shown.push_back ({ kind, title, patterns, {} });
    std::optional<juce::File> answer;

    if (! fileAnswers.empty())
    {
        answer = fileAnswers.front();
        fileAnswers.pop_front();
    }

    if (onChosen)
        onChosen (answer);
}

int FakeDialogs::count (const juce::String& kind) const
{
    int n = 0;

    for (auto& s : shown)
        if (s.kind == kind)
            ++n;

    return n;
}
}
