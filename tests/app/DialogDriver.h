#pragma once

#include "look/JuceGui.h"
#include "support/TestHelpers.h"

#include <optional>
#include <vector>

namespace zvktest
{
/** The shown windows of a kind with this title, the frontmost last. */
template <typename WindowType>
std::vector<WindowType*> shownWindows (const juce::String& title)
{
    std::vector<WindowType*> found;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<WindowType*> (desktop.getComponent (i)))
            if (window->getName() == title && window->isVisible())
                found.push_back (window);

    return found;
}

/** Waits (bounded) until exactly n windows of the kind with this title are shown. */
template <typename WindowType>
bool awaitShownWindows (const juce::String& title, size_t n, int timeoutMs = 5000)
{
    return pumpUntil ([&] { return shownWindows<WindowType> (title).size() == n; }, timeoutMs);
}

/** The first child at any depth of the kind that passes the test. */
template <typename ChildType>
ChildType* findChild (juce::Component& parent, const std::function<bool (ChildType&)>& passes = {})
{
    for (auto* child : parent.getChildren())
    {
        if (auto* c = dynamic_cast<ChildType*> (child))
            if (! passes || passes (*c))
                return c;

        if (auto* c = findChild<ChildType> (*child, passes))
            return c;
    }

    return nullptr;
}

/** Clicks a button of the chooser window (JUCE's own) as a user would: with a file, its
    name is typed in the chooser's folder and the action button ("Open", "Save") clicked;
    without, "Cancel".
*/
inline bool answerChooserWindow (juce::FileChooserDialogBox& box, std::optional<juce::File> file)
{
    auto* browser = findChild<juce::FileBrowserComponent> (box);

    if (browser == nullptr)
        return false;

    auto buttonText = juce::String ("Cancel");

    if (file.has_value())
    {
        browser->setRoot (file->getParentDirectory());
        browser->setFileName (file->getFileName());
        buttonText = browser->getActionVerb();
    }

    auto* button = findChild<juce::TextButton> (box, [&] (juce::TextButton& b) { return b.getButtonText() == buttonText; });

    // A typed name reaches the chooser's own checks with the next message.
    if (button == nullptr || ! pumpUntil ([button] { return button->isEnabled(); }, 2000))
        return false;

    button->triggerClick();
    return true;
}

/** Answers the frontmost chooser window with this title (see answerChooserWindow). */
inline bool answerChooser (const juce::String& title, std::optional<juce::File> file)
{
    auto shown = shownWindows<juce::FileChooserDialogBox> (title);
    return ! shown.empty() && answerChooserWindow (*shown.back(), file);
}

/** Clicks a button of the frontmost alert box with this title. */
inline bool answerBox (const juce::String& title, const juce::String& button)
{
    auto shown = shownWindows<juce::AlertWindow> (title);

    if (shown.empty())
        return false;

    shown.back()->triggerButtonClick (button);
    return true;
}

/** The files (not folders) a chooser window lists once its folder has been read (bounded wait). */
inline juce::StringArray listedFiles (juce::FileChooserDialogBox& box)
{
    juce::StringArray names;
    auto* browser = findChild<juce::FileBrowserComponent> (box);

    if (browser == nullptr || browser->getDisplayComponent() == nullptr)
        return names;

    auto& list = browser->getDisplayComponent()->directoryContentsList;
    pumpUntil ([&] { return ! list.isStillLoading(); }, 5000);

    for (int i = 0; i < list.getNumFiles(); ++i)
        if (list.getFile (i).existsAsFile())
            names.add (list.getFile (i).getFileName());

    return names;
}
}
