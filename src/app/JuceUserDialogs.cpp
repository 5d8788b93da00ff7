#include "app/JuceUserDialogs.h"

#include "app/FindMainWindow.h"

#include <algorithm>
#include <array>

//==============================================================================
/** Brings each box just opened to the front with the keyboard, now and again shortly after:
    something may raise another window of the program just after it opened (a file chooser
    that closes hands the focus back to the window it belonged to), and a box left behind the
    main window blocks it without being seen. A box that is no longer the top modal one (another
    opened over it, or it was answered) is left where it is.

    The later raises belong to the dialogs object, so none is left waiting when it goes.
*/
class JuceUserDialogs::BoxKeeper : private juce::Timer
{
public:
    ~BoxKeeper() override { stopTimer(); }

    void keepCurrentBoxInFront()
    {
        juce::Component::SafePointer<juce::Component> box (juce::Component::getCurrentlyModalComponent());

        if (dynamic_cast<juce::AlertWindow*> (box.getComponent()) == nullptr)
            return;

        raise (box);
        boxes.push_back ({ box, juce::Time::getMillisecondCounter(), 0 });
        startTimer (tickMs);
    }

private:
    struct KeptBox
    {
        juce::Component::SafePointer<juce::Component> box;
        juce::uint32 openedAtMs;
        size_t raisesDone;
    };

    static constexpr int tickMs = 10;
    static constexpr std::array<juce::uint32, 3> raiseAfterMs { 30, 150, 400 };

    static void raise (const juce::Component::SafePointer<juce::Component>& box)
    {
        if (box == nullptr || ! box->isShowing() || juce::Component::getCurrentlyModalComponent() != box.getComponent())
            return;

        auto& desktop = juce::Desktop::getInstance();

        if (auto* peer = box->getPeer(); peer != nullptr && peer->isFocused() && desktop.getComponent (desktop.getNumComponents() - 1) == box.getComponent())
            return;

        box->toFront (true);
        box->grabKeyboardFocus();
    }

    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounter();

        for (auto& kept : boxes)
        {
            if (kept.raisesDone < raiseAfterMs.size() && now - kept.openedAtMs >= raiseAfterMs[kept.raisesDone])
            {
                raise (kept.box);

                while (kept.raisesDone < raiseAfterMs.size() && now - kept.openedAtMs >= raiseAfterMs[kept.raisesDone])
                    ++kept.raisesDone;
            }
        }

        boxes.erase (std::remove_if (boxes.begin(), boxes.end(),
                                     [] (const KeptBox& kept) { return kept.box == nullptr || kept.raisesDone >= raiseAfterMs.size(); }),
                     boxes.end());

        if (boxes.empty())
            stopTimer();
    }

    std::vector<KeptBox> boxes;
};

JuceUserDialogs::JuceUserDialogs (bool desktopChoosers)
    : useDesktopChoosers (desktopChoosers),
      boxKeeper (std::make_unique<BoxKeeper>())
{
}

// Choosers still open go without calling back: their flows belong to the window, which has
// gone before the dialogs.
JuceUserDialogs::~JuceUserDialogs() = default;

void JuceUserDialogs::showMessage (const juce::String& title, const juce::String& message, const juce::String& buttonText)
{
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::NoIcon)
                                      .withTitle (title)
                                      .withMessage (message)
                                      .withButton (buttonText)
                                      .withAssociatedComponent (findMainWindow()),
                                  nullptr);
    boxKeeper->keepCurrentBoxInFront();
}

void JuceUserDialogs::showWarning (const juce::String& title, const juce::String& message, const juce::String& buttonText)
{
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle (title)
                                      .withMessage (message)
                                      .withButton (buttonText)
                                      .withAssociatedComponent (findMainWindow()),
                                  nullptr);
    boxKeeper->keepCurrentBoxInFront();
}

void JuceUserDialogs::askTwoButtons (const juce::String& title, const juce::String& message,
                                     const juce::String& firstButton, const juce::String& secondButton,
                                     std::function<void (bool)> onAnswer)
{
    // Each box is a window of its own with its own callback, so boxes never displace each
    // other. With two buttons JUCE returns 1 for the first and 0 for the second (or a closed box).
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::NoIcon)
                                      .withTitle (title)
                                      .withMessage (message)
                                      .withButton (firstButton)
                                      .withButton (secondButton)
                                      .withAssociatedComponent (findMainWindow()),
                                  [onAnswer = std::move (onAnswer)] (int result) {
                                      if (onAnswer)
                                          onAnswer (result == 1);
                                  });
    boxKeeper->keepCurrentBoxInFront();
}

void JuceUserDialogs::chooseFileToOpen (const juce::String& title, const juce::File& start, const juce::String& patterns,
                                        std::function<void (std::optional<juce::File>)> onChosen)
{
    launchChooser (title, start, patterns,
                   juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                   std::move (onChosen));
}

void JuceUserDialogs::chooseFileToSave (const juce::String& title, const juce::File& start, const juce::String& patterns,
                                        std::function<void (std::optional<juce::File>)> onChosen)
{
    launchChooser (title, start, patterns,
                   juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::warnAboutOverwriting,
                   std::move (onChosen));
}

void JuceUserDialogs::launchChooser (const juce::String& title, const juce::File& start, const juce::String& patterns,
                                     int flags, std::function<void (std::optional<juce::File>)> onChosen)
{
    openChoosers.push_back (std::make_unique<juce::FileChooser> (title, start, patternsForEveryCase (patterns), useDesktopChoosers));
    auto* chooser = openChoosers.back().get();

    chooser->launchAsync (flags, [this, chooser, onChosen = std::move (onChosen)] (const juce::FileChooser& fc) {
        const auto result = fc.getResult();

        // The chooser has closed and called back for the last time: it goes once its answer
        // is passed on (the flow may open the next dialog meanwhile).
        std::unique_ptr<juce::FileChooser> answered;

        for (auto it = openChoosers.begin(); it != openChoosers.end(); ++it)
        {
            if (it->get() == chooser)
            {
                answered = std::move (*it);
                openChoosers.erase (it);
                break;
            }
        }

        if (onChosen)
            onChosen (result == juce::File() ? std::nullopt : std::optional<juce::File> (result));
    });
}

//==============================================================================
juce::String JuceUserDialogs::patternsForEveryCase (const juce::String& patterns)
{
    juce::StringArray result;

    for (auto pattern : juce::StringArray::fromTokens (patterns, ";,", "\""))
    {
        pattern = pattern.trim();

        if (pattern.isEmpty())
            continue;

        const auto extensionStart = pattern.lastIndexOfChar ('.') + 1;
        std::vector<int> letters;

        for (int i = extensionStart; i < pattern.length(); ++i)
            if (juce::CharacterFunctions::toUpperCase (pattern[i]) != juce::CharacterFunctions::toLowerCase (pattern[i]))
                letters.push_back (i);

        if ((int) letters.size() > maxCaseLetters)
        {
            result.addIfNotAlreadyThere (pattern);
            result.addIfNotAlreadyThere (pattern.substring (0, extensionStart) + pattern.substring (extensionStart).toLowerCase());
            result.addIfNotAlreadyThere (pattern.substring (0, extensionStart) + pattern.substring (extensionStart).toUpperCase());
            continue;
        }

        // Bit n of the mask puts the extension's n-th letter (counted from its end) in upper case.
        for (int mask = 0; mask < (1 << letters.size()); ++mask)
        {
            auto variant = pattern;

            for (size_t n = 0; n < letters.size(); ++n)
            {
                const auto index = letters[letters.size() - 1 - n];
                const auto c = pattern[index];
                const auto replacement = (mask & (1 << n)) != 0 ? juce::CharacterFunctions::toUpperCase (c)
                                                                : juce::CharacterFunctions::toLowerCase (c);
                variant = variant.replaceSection (index, 1, juce::String::charToString (replacement));
            }

            result.addIfNotAlreadyThere (variant);
        }
    }

    return result.joinIntoString (";");
}
