#include "app/ZVKRemoteApplication.h"

#include "app/MainContentComponent.h"
#include "look/RemoteColours.h"
#include "look/RemoteLookAndFeel.h"

//==============================================================================
void ZVKRemoteApplication::initialise (const juce::String&)
{
    // From the first moment a quit signal must reach the orderly quit, not end the process.
    quitSignals = std::make_unique<QuitSignalHandler> ([this] { quitWhenSafe (false); });

    mainWindow.reset();
    mainWindow = std::make_unique<MainWindow> (getApplicationName());
}

void ZVKRemoteApplication::shutdown()
{
    // The window takes the registry with it, which stores every device offline; a second
    // signal meanwhile must not cut that short, so the handler goes last.
    mainWindow.reset();
    quitSignals.reset();
}

void ZVKRemoteApplication::systemRequestedQuit()
{
    quitWhenSafe (true);
}

void ZVKRemoteApplication::quitWhenSafe (bool askFirst)
{
    if (mainWindow != nullptr)
    {
        if (auto* content = mainWindow->getMainContent())
        {
            content->quitWhenUpdatesHaveEnded (askFirst, [] { quit(); });
            return;
        }
    }

    quit();
}

//==============================================================================
ZVKRemoteApplication::MainWindow::MainWindow (const juce::String& title)
    : DocumentWindow (title, RemoteColours::blue, DocumentWindow::allButtons, false)
{
    tooltipWindow = std::make_unique<juce::TooltipWindow> (nullptr, 400);

    lookAndFeel = std::make_unique<RemoteLookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());

    setUsingNativeTitleBar (true);

    content = std::make_unique<MainContentComponent> (dialogs);

    const auto stored = content->getDeviceTree().getRegistryTree()[DeviceIds::WindowPosition_RO].toString();
    auto bounds = juce::Rectangle<int>::fromString (stored);

    // Stored text without a size would open a window nobody can see, and store that for good.
    if (bounds.isEmpty())
        bounds = juce::Rectangle<int>::fromString (DeviceIds::defaultMainWindowPosition);

    setBounds (bounds);

    setContentNonOwned (content.get(), false);
    setResizable (true, true);

    // Every change of title bar or resizing mode made while on the desktop replaces the native
    // window; joining the desktop once, fully set up, gives one window for the whole run.
    addToDesktop();
    setVisible (true);
}

ZVKRemoteApplication::MainWindow::~MainWindow()
{
    clearContentComponent();
    content.reset();

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    tooltipWindow.reset();
}

void ZVKRemoteApplication::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

void ZVKRemoteApplication::MainWindow::moved()
{
    DocumentWindow::moved();
    storeBounds();
}

void ZVKRemoteApplication::MainWindow::resized()
{
    DocumentWindow::resized();
    storeBounds();
}

void ZVKRemoteApplication::MainWindow::storeBounds()
{
    if (content != nullptr && ! getBounds().isEmpty())
        content->getDeviceTree().getRegistryTree().setProperty (DeviceIds::WindowPosition_RO,
                                                                getBounds().toString(), nullptr);
}

void ZVKRemoteApplication::MainWindow::activeWindowStatusChanged()
{
    DocumentWindow::activeWindowStatusChanged();

    if (! isActiveWindow() && content != nullptr)
        content->dismissTransientWindows();
}
