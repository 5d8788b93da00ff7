#include "app/JuceUserDialogs.h"

#include "app/FindMainWindow.h"

namespace
{
/** Brings the box just opened to the front with the keyboard, now and again shortly after:
    something may raise another window of the program just after it opened (a file chooser
    that closes hands the focus back to the window it belonged to), and a box left behind the
    main window blocks it without being seen. A box that is no longer the top modal one (another
    opened over it, or it was answered) is left where it is.
*/
void keepBoxInFront()
{
    juce::Component::SafePointer<juce::Component> box (juce::Component::getCurrentlyModalComponent());

    if (dynamic_cast<juce::AlertWindow*> (box.getComponent()) == nullptr)
        return;

    const auto raise = [box] {
        if (box == nullptr || ! box->isShowing() || juce::Component::getCurrentlyModalComponent() != box.getComponent())
            return;

        if (auto* peer = box->getPeer(); peer != nullptr && peer->isFocused() && juce::Desktop::getInstance().getComponent (juce::Desktop::getInstance().getNumComponents() - 1) == box.getComponent())
            return;

        box->toFront (true);
        box->grabKeyboardFocus();
    };

    raise();

    for (const int delayMs : { 30, 150, 400 })
        juce::Timer::callAfterDelay (delayMs, raise);
}
}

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
    keepBoxInFront();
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
    keepBoxInFront();
}

void JuceUserDialogs::askTwoButtons (const juce::String& title, const juce::String& message,
                                     const juce::String& firstButton, const juce::String& secondButton,
                                     std::function<void (bool)> onAnswer)
{
    // With two buttons JUCE returns 1 for the first and 0 for the second (or a closed box).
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
    keepBoxInFront();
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
    // The chooser must outlive its dialog: destroying it cancels the dialog.
    chooser = std::make_unique<juce::FileChooser> (title, start, patterns);
    chooser->launchAsync (flags, [onChosen = std::move (onChosen)] (const juce::FileChooser& fc) {
        const auto result = fc.getResult();

        if (onChosen)
            onChosen (result == juce::File() ? std::nullopt : std::optional<juce::File> (result));
    });
}
