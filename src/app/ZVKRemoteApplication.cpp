#include "app/ZVKRemoteApplication.h"

#include "app/MainContentComponent.h"
#include "app/RemoteColours.h"
#include "app/RemoteLookAndFeel.h"

//==============================================================================
void ZVKRemoteApplication::initialise (const juce::String&)
{
    mainWindow.reset();
    mainWindow = std::make_unique<MainWindow> (getApplicationName());
    quitSignals = std::make_unique<QuitSignalHandler>();
}

void ZVKRemoteApplication::shutdown()
{
    quitSignals.reset();
    mainWindow.reset();
}

void ZVKRemoteApplication::systemRequestedQuit()
{
    quit();
}

//==============================================================================
ZVKRemoteApplication::MainWindow::MainWindow (const juce::String& title)
    : DocumentWindow (title, RemoteColours::blue, DocumentWindow::allButtons, true)
{
    tooltipWindow = std::make_unique<juce::TooltipWindow> (nullptr, 400);

    lookAndFeel = std::make_unique<RemoteLookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());

    setUsingNativeTitleBar (true);

    content = std::make_unique<MainContentComponent> (dialogs);

    const auto stored = content->getDeviceTree().getRegistryTree()[DeviceIds::WindowPosition_RO].toString();
    setBounds (juce::Rectangle<int>::fromString (stored));

    setContentNonOwned (content.get(), false);
    setResizable (true, true);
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
    if (content != nullptr)
        content->getDeviceTree().getRegistryTree().setProperty (DeviceIds::WindowPosition_RO,
                                                                getBounds().toString(), nullptr);
}

void ZVKRemoteApplication::MainWindow::activeWindowStatusChanged()
{
    DocumentWindow::activeWindowStatusChanged();

    if (! isActiveWindow() && content != nullptr)
        content->dismissTransientWindows();
}
