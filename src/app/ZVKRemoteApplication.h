#pragma once

#include "look/JuceGui.h"
#include "app/JuceUserDialogs.h"
#include "app/QuitSignalHandler.h"

class MainContentComponent;

/** The application object that JUCE starts. */
class ZVKRemoteApplication : public juce::JUCEApplication
{
public:
    ZVKRemoteApplication() = default;

    const juce::String getApplicationName() override { return "ZVK Remote"; }
    const juce::String getApplicationVersion() override { return JUCE_APPLICATION_VERSION_STRING; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;
    void anotherInstanceStarted (const juce::String&) override {}

    //==============================================================================
    /** The one main window: the device view and its toolbar. */
    class MainWindow : public juce::DocumentWindow
    {
    public:
        explicit MainWindow (const juce::String& title);
        ~MainWindow() override;

        void closeButtonPressed() override;
        void moved() override;
        void resized() override;
        void activeWindowStatusChanged() override;

        MainContentComponent* getMainContent() const { return content.get(); }

    private:
        void storeBounds();

        JuceUserDialogs dialogs;
        std::unique_ptr<MainContentComponent> content;
        std::unique_ptr<juce::LookAndFeel> lookAndFeel;
        std::unique_ptr<juce::TooltipWindow> tooltipWindow;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    /** Quits once the firmware updates running have ended at a safe point; a quit asked from
        the window (askFirst) asks the user first while they run.
    */
    void quitWhenSafe (bool askFirst);

    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<QuitSignalHandler> quitSignals;
};
