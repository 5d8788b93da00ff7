#include "app/MainContentComponent.h"

#include "app/AddDeviceDialog.h"
#include "app/PrefsDialog.h"
#include "look/RemoteColours.h"
#include "editors/BrowserEmulation.h"
#include "editors/w9/W9Editor.h"
#include "registry/NodeHelpers.h"
#include "registry/UserDialogs.h"
#include "view/DeviceViewEditor.h"
#include "view/DeviceViewNotice.h"

#include <utility>

#include "BinaryData.h"

using namespace DeviceIds;

namespace
{
bool isDeviceNode (const juce::ValueTree& node)
{
    return node.hasProperty (MacAddress);
}

template <typename Fn>
void forEachDeviceNode (const juce::ValueTree& tree, Fn&& fn)
{
    if (isDeviceNode (tree))
        fn (tree);

    for (const auto& child : tree)
        forEachDeviceNode (child, fn);
}

void launchDialog (juce::Component* content, const juce::String& title, juce::Component& centreAround,
                   std::function<void (int)> onClosed)
{
    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (content);
    options.dialogTitle = title;
    options.componentToCentreAround = &centreAround;
    options.dialogBackgroundColour = juce::Colour (0xff808080);
    options.escapeKeyTriggersCloseButton = true;
    options.resizable = false;

    if (auto* window = options.launchAsync())
        juce::ModalComponentManager::getInstance()->attachCallback (window,
                                                                    juce::ModalCallbackFunction::create (std::move (onClosed)));
}
}

//==============================================================================
MainContentComponent::MainContentComponent (UserDialogs& d, const DeviceTree::Options& options,
                                            BrowserEditor::Backend backend)
    : dialogs (d),
      browserBackend (std::move (backend))
{
    // The registry starts with the stored settings and follows every change made to them.
    settings = std::make_unique<ZVKApplicationProperties>();
    auto registryOptions = UpdateFlows::withUpdateFlows (options);
    registryOptions.settings = RegistrySettingsLink::valuesOf (settings->getTree());
    deviceTree = std::make_unique<DeviceTree> (dialogs, registryOptions);
    settingsLink = std::make_unique<RegistrySettingsLink> (*settings, *deviceTree);
    metricsLink = std::make_unique<MetricsLink> (settings->getTree(), *deviceTree, dialogs);

    BrowserEmulation::ensureStandardsMode();

    setUpToolbarButton (addButton, BinaryData::AddIcon_png, BinaryData::AddIcon_pngSize, "Add Device");
    setUpToolbarButton (aboutButton, BinaryData::AboutIcon_png, BinaryData::AboutIcon_pngSize, "About");
    setUpToolbarButton (settingsButton, BinaryData::SettingsIcon_png, BinaryData::SettingsIcon_pngSize, "Settings");
    setUpToolbarButton (searchButton, BinaryData::SearchIcon_png, BinaryData::SearchIcon_pngSize, searchTooltip);
    setUpToolbarButton (eventsButton, BinaryData::EventsIcon_png, BinaryData::EventsIcon_pngSize,
                        "Events (Ctrl+E): the event log, and every device offline or in alarm now");
    setUpToolbarButton (inventoryButton, BinaryData::InventoryIcon_png, BinaryData::InventoryIcon_pngSize,
                        "Inventory (Ctrl+I): every known device in a table, with its versions and state");

    deviceDisplay = std::make_unique<DeviceDisplay> (*deviceTree, dialogs);
    sortTermControls = std::make_unique<SortTermControls> (*this, deviceDisplay->getSortTerms());

    deviceDisplay->addListener (this);
    deviceView = std::make_unique<DeviceView> (dialogs);

    displayTree = deviceDisplay->getDisplayTree();
    displayTree.addListener (this);
    deviceDisplay->rebuildDisplayTree();

    addAndMakeVisible (deviceView.get());
    deviceView->getEditor().setRoot (displayTree);

    auto& notice = deviceView->getEditor().getNotice();
    notice.onShowAll = [this] {
        deviceView->getEditor().getSearchBox().setText ({}, true);
        deviceDisplay->getSortTerms().showAllValues();
    };
    deviceView->getEditor().onSearch = [this] (const juce::String& text) { deviceDisplay->setSearchText (text); };
    deviceView->getEditor().onRemoveFromList = [this] (const juce::StringArray& macs) { deviceTree->removeFromList (macs); };
    notice.onAddDevice = [this] { showAddDeviceDialog(); };
    settingsTree = settings->getTree();
    settingsTree.addListener (this);

    notifications = std::make_unique<DesktopNotifications>();
    notifications->setEnabled (settingsTree.getProperty (DesktopNotifications_, false));
    deviceTree->getEventLog().addListener (notifications.get());
    updateNotice();
    updateSearchButton();

    quitBanner.setColour (juce::Label::backgroundColourId, RemoteColours::navy);
    quitBanner.setColour (juce::Label::textColourId, juce::Colours::white);
    quitBanner.setFont (juce::Font (15.0f, juce::Font::bold));
    quitBanner.setBorderSize ({ 0, 10, 0, 10 });
    quitBanner.setJustificationType (juce::Justification::centredLeft);
    addChildComponent (quitBanner);

    askingLine.setFont (juce::Font (13.0f));
    askingLine.setColour (juce::Label::textColourId, juce::Colours::white);
    askingLine.setColour (juce::Label::backgroundColourId, RemoteColours::navy);
    askingLine.setBorderSize ({ 0, 10, 0, 10 });
    askingLine.setMinimumHorizontalScale (1.0f);
    addChildComponent (askingLine);

    setSize (800, 600);
}

MainContentComponent::~MainContentComponent()
{
    quitGate.reset();

    // The windows first: their editors point into the display tree, and the events and
    // inventory windows ask the registry what is wrong now.
    eventsWindow.reset();
    inventoryWindow.reset();
    editorWindows.clear();
    deviceView.reset();

    // The controls listen to the display's sort terms, so they go before it.
    sortTermControls.reset();

    displayTree.removeListener (this);
    settingsTree.removeListener (this);
    deviceDisplay->removeListener (this);
    deviceDisplay.reset();

    deviceTree->getEventLog().removeListener (notifications.get());

    // Additions still being asked end here, unanswered, with the registry's workers.
    metricsLink.reset();
    settingsLink.reset();
    deviceTree.reset();

    if (numAddsInHand > 0)
        juce::MouseCursor::hideWaitCursor();

    aboutBox.dismiss();
}

void MainContentComponent::setUpToolbarButton (ZVKImageButton& button, const void* png, int pngSize,
                                               const juce::String& tooltip)
{
    juce::DrawableImage icon (juce::ImageCache::getFromMemory (png, pngSize));

    // No image of its own when disabled: the button then draws its normal one faded.
    button.setImages (&icon, &icon, &icon, nullptr, &icon, &icon, &icon, nullptr);
    button.setColoursAndTooltip (juce::Colour (0xffffffff), juce::Colour (0xff90ee90), tooltip);
    button.setVisible (true);
    addChildComponent (button);
    button.addListener (this);
}

//==============================================================================
void MainContentComponent::dismissTransientWindows()
{
    if (aboutBox.isOnDesktop())
        aboutBox.dismiss();

    if (sortTermControls != nullptr)
        sortTermControls->dismissDialog();
}

void MainContentComponent::showAboutBox()
{
    aboutBox.showCentredOn (*this);
}

void MainContentComponent::showPrefsDialog()
{
    launchDialog (new PrefsDialog (settings->getTree()), "ZVK Remote Prefs", *this, {});
}

void MainContentComponent::showAddDeviceDialog()
{
    auto* dialog = new AddDeviceDialog();
    juce::Component::SafePointer<AddDeviceDialog> safeDialog (dialog);
    juce::Component::SafePointer<MainContentComponent> safeThis (this);

    launchDialog (dialog, "Add Device at IP Address", *this,
                  [safeDialog, safeThis] (int result) {
                      if (result != 1 || safeDialog == nullptr)
                          return;

                      const auto address = safeDialog->getAddress();

                      if (safeThis != nullptr && address.isNotEmpty())
                          safeThis->addDeviceAt (address);
                  });
}

void MainContentComponent::addDeviceAt (const juce::String& ipAddress, std::function<void (bool)> done)
{
    // A hint only: the window goes on answering while the device is asked.
    if (numAddsInHand++ == 0)
        juce::MouseCursor::showWaitCursor();

    addressesAsked.add (ipAddress);
    updateAskingLine();

    const auto port = deviceTree->getOptions().devicePort;
    juce::Component::SafePointer<MainContentComponent> safeThis (this);

    // A silent or vanished address holds a worker for up to the connect limit and timeouts;
    // quitting meanwhile gives up the connect, and the answer then goes nowhere.
    deviceTree->getWorkers().run ([ipAddress, port, safeThis, done]() -> DeviceWorkers::Completion {
        const auto found = DeviceAddressProbe::probe (ipAddress, port);

        return [ipAddress, found, safeThis, done] {
            if (safeThis != nullptr)
                safeThis->addressAnswered (ipAddress, found, done);
        };
    });
}

void MainContentComponent::addressAnswered (const juce::String& ipAddress, const DeviceAddressProbe& found,
                                            std::function<void (bool)> done)
{
    if (! found.answered)
    {
        dialogs.showMessage ("ZVK Remote", "No device answered at " + ipAddress + ".");
        addFinished (ipAddress, false, done);
        return;
    }

    // A device that is connected already stays as it is: connecting it again would log a
    // second arrival for a device that never left. One known but offline is taken back.
    if (auto known = deviceTree->findDeviceNode (found.macAddress);
        known.isValid() && (bool) known[Online_RO] && deviceTree->getDevice (found.macAddress) != nullptr)
    {
        const auto name = known[DeviceName].toString();
        dialogs.showMessage ("ZVK Remote", "The device at " + ipAddress + (name.isNotEmpty() ? " (" + name + ")" : juce::String()) + " is already in the list.");
        addFinished (ipAddress, false, done);
        return;
    }

    juce::Component::SafePointer<MainContentComponent> safeThis (this);

    deviceTree->connectAddedDevice (ipAddress, found.macAddress, found.modelCode, [safeThis, ipAddress, done] (bool connected) {
        if (safeThis != nullptr)
            safeThis->addFinished (ipAddress, connected, done);
    });
}

void MainContentComponent::addFinished (const juce::String& ipAddress, bool connected, const std::function<void (bool)>& done)
{
    if (--numAddsInHand == 0)
        juce::MouseCursor::hideWaitCursor();

    addressesAsked.remove (addressesAsked.indexOf (ipAddress));
    updateAskingLine();

    if (done != nullptr)
        done (connected);
}

void MainContentComponent::updateAskingLine()
{
    // The answer takes from a moment to the probe's whole wait: the line says how long at most,
    // so that nobody adds the device again or gives up on it too early.
    juce::StringArray addresses;
    addresses.addArray (addressesAsked);
    addresses.removeDuplicates (false);

    // The line has room for one address; the tooltip names them all.
    const auto wait = juce::String (DeviceAddressProbe::longestWaitSeconds);
    const auto others = addresses.size() - 1;
    askingLine.setText (addresses.isEmpty() ? juce::String()
                                            : "Asking " + addresses[0] + (others > 0 ? " and " + juce::String (others) + " more" : juce::String()) + "... (up to " + wait + " s)",
                        juce::dontSendNotification);
    askingLine.setTooltip (addresses.isEmpty() ? juce::String()
                                               : "Asking " + addresses.joinIntoString (", ") + " for the device's model and MAC address. "
                                                                                               "A device answers within a second or two; without an answer the program gives up after " +
                                   wait + " seconds and says so.");
    if (askingLine.isVisible() != ! addresses.isEmpty())
    {
        askingLine.setVisible (! addresses.isEmpty());
        resized();
    }
}

//==============================================================================
void MainContentComponent::quitWhenUpdatesHaveEnded (bool askFirst, std::function<void()> quit)
{
    if (quitGate == nullptr)
    {
        quitNow = std::move (quit);

        quitGate = std::make_unique<QuitGate> (UpdateFlows::of (*deviceTree).getFirmwareUpdates(), dialogs, [this] {
            if (auto q = std::exchange (quitNow, nullptr))
                q();
        });

        quitGate->waitingChanged = [this] (const juce::String& text) {
            quitBanner.setText (text, juce::dontSendNotification);

            if (! quitBanner.isVisible())
            {
                // Nothing new may start while the program is on its way out.
                deviceView->setEnabled (false);

                for (auto* button : { &aboutButton, &settingsButton, &addButton })
                    button->setEnabled (false);

                quitBanner.setVisible (true);
                resized();
            }
        };
    }

    quitGate->requestQuit (askFirst);
}

void MainContentComponent::paint (juce::Graphics& g)
{
    // The toolbar strip in the window's own blue, under the white icons.
    g.fillAll (RemoteColours::blue);
}

void MainContentComponent::resized()
{
    auto viewArea = getLocalBounds().withTrimmedTop (toolbarHeight);

    if (quitBanner.isVisible())
        quitBanner.setBounds (viewArea.removeFromTop (quitBannerHeight));

    // Under the toolbar, whose buttons leave no room for it, while addresses are asked.
    if (askingLine.isVisible())
        askingLine.setBounds (viewArea.removeFromTop (askingLineHeight));

    if (deviceView != nullptr)
        deviceView->setBounds (viewArea);

    aboutButton.setBounds (6, 4, 24, 24);
    settingsButton.setBounds (42, 4, 24, 24);
    addButton.setBounds (78, 4, 24, 24);
    searchButton.setBounds (114, 4, 24, 24);
    eventsButton.setBounds (150, 4, 24, 24);
    inventoryButton.setBounds (186, 4, 24, 24);

    if (sortTermControls != nullptr)
        sortTermControls->layOut (getWidth());
}

void MainContentComponent::focusOfChildComponentChanged (FocusChangeType)
{
    bringProgramWindowsForward();
}

void MainContentComponent::bringProgramWindowsForward()
{
    // Collect first: bringing a window to the front reorders the desktop's list.
    juce::Array<juce::Component::SafePointer<juce::DocumentWindow>> windows;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::DocumentWindow*> (desktop.getComponent (i)))
            if (! window->isMinimised())
                windows.add (window);

    for (auto& window : windows)
        if (window != nullptr)
            window->toFront (false);

    // A box or dialog waiting for an answer stays in front of the windows it blocks.
    if (auto* modal = juce::Component::getCurrentlyModalComponent(); modal != nullptr && modal->isOnDesktop())
        modal->toFront (false);
}

void MainContentComponent::buttonClicked (juce::Button* button)
{
    if (button == &aboutButton)
        showAboutBox();
    else if (button == &settingsButton)
        showPrefsDialog();
    else if (button == &addButton)
        showAddDeviceDialog();
    else if (button == &searchButton)
        searchAgain();
    else if (button == &eventsButton)
        showEvents();
    else if (button == &inventoryButton)
        showInventory();
}

void MainContentComponent::showInventory()
{
    if (inventoryWindow != nullptr)
    {
        inventoryWindow->getWindow().toFront (true);
        return;
    }

    inventoryWindow = std::make_unique<InventoryWindow> (dialogs, *deviceTree);

    // As a double-click on its row in the device list would: the row's open flag opens it;
    // an editor open already comes to the front.
    inventoryWindow->getContent().onOpen = [this] (const juce::String& mac) {
        if (auto node = deviceDisplay->findDisplayNode (mac); node.isValid())
            node.setProperty (DeviceOpen_RO, true, nullptr);

        if (auto* window = getEditorWindow (mac))
            window->toFront (true);
    };

    // Deleted once the close button's call has returned.
    inventoryWindow->getWindow().onClose = [this] {
        juce::Component::SafePointer<MainContentComponent> self (this);
        juce::MessageManager::callAsync ([self] {
            if (self != nullptr)
                self->inventoryWindow.reset();
        });
    };
}

void MainContentComponent::showEvents()
{
    if (eventsWindow != nullptr)
    {
        eventsWindow->getWindow().toFront (true);
        return;
    }

    EventsComponent::Sources sources;
    sources.selectedMacs = [this] { return getSelectedMacs(); };
    sources.activeDevices = [this] { return ActiveDevices::collect (*deviceTree); };

    eventsWindow = std::make_unique<EventsWindow> (deviceTree->getEventLog().getFile().getParentDirectory(), dialogs, std::move (sources));

    // The window asks to close from its own button: it is deleted once that call has returned.
    eventsWindow->getWindow().onClose = [this] {
        juce::Component::SafePointer<MainContentComponent> self (this);
        juce::MessageManager::callAsync ([self] {
            if (self != nullptr)
                self->eventsWindow.reset();
        });
    };
}

juce::StringArray MainContentComponent::getSelectedMacs() const
{
    juce::StringArray macs;

    std::function<void (const juce::ValueTree&)> walk = [&] (const juce::ValueTree& node) {
        for (const auto& child : node)
        {
            if (child.hasProperty (MacAddress))
            {
                if ((bool) child[NodeSelected_RO])
                    macs.addIfNotAlreadyThere (child[MacAddress].toString());
            }
            else
            {
                // A selected group row stands for every device under it.
                if ((bool) child[NodeSelected_RO])
                {
                    std::function<void (const juce::ValueTree&)> all = [&] (const juce::ValueTree& n) {
                        for (const auto& c : n)
                            c.hasProperty (MacAddress) ? (void) macs.addIfNotAlreadyThere (c[MacAddress].toString()) : all (c);
                    };
                    all (child);
                }

                walk (child);
            }
        }
    };

    walk (displayTree);
    return macs;
}

void MainContentComponent::searchAgain()
{
    deviceTree->searchAgain();
}

bool MainContentComponent::keyPressed (const juce::KeyPress& key)
{
    if (key == eventsKey)
    {
        showEvents();
        return true;
    }

    if (key == inventoryKey)
    {
        showInventory();
        return true;
    }

    if (key != searchAgainKey)
        return false;

    // Taken while broadcasting is off too: the key does nothing then, as the button does.
    searchAgain();
    return true;
}

void MainContentComponent::updateSearchButton()
{
    const bool enabled = settingsTree.getProperty (DoUDPBroadcast, true);
    searchButton.setEnabled (enabled);
    searchButton.setTooltip (enabled ? searchTooltip : searchOffTooltip);
}

//==============================================================================
void MainContentComponent::openEditor (juce::ValueTree node)
{
    if (! (bool) node[Online_RO] || ! isDeviceNode (node) || (bool) node[DeviceInUpdateMode_RO])
        return;

    const auto key = node[MacAddress].toString();

    if (editorWindows.count (key) != 0)
        return;

    const auto title = node[DeviceName].toString();
    std::unique_ptr<FloatingWindow> window;

    if (node.getType() == Browser)
    {
        const auto url = BrowserEditor::pageAddressFor (node[IPAddress].toString());

        if (url.isEmpty())
            return;

        window = std::make_unique<FloatingWindow> (title, new BrowserEditor ({}, node, url, browserBackend));
    }
    else if (node.getType() == W9)
    {
        // The W9 talks to its editor through the live device object, on the registry's workers.
        auto* device = deviceTree->getDevice (key);

        if (device == nullptr || device->getTypeName() != W9.toString())
            return;

        window = std::make_unique<FloatingWindow> (title, new W9Editor ({}, node, dynamic_cast<W9Device*> (device), &deviceTree->getWorkers()));
        window->setResizable (false, false);
        window->setSize (W9Editor::windowWidth, W9Editor::windowHeight);
    }
    else
    {
        window = std::make_unique<FloatingWindow> (title, new DeviceEditor ({}, node));
    }

    editorWindows[key] = std::move (window);
}

FloatingWindow* MainContentComponent::getEditorWindow (const juce::String& macAddress) const
{
    const auto it = editorWindows.find (macAddress);
    return it != editorWindows.end() ? it->second.get() : nullptr;
}

void MainContentComponent::closeEditor (const juce::String& macAddress)
{
    const auto it = editorWindows.find (macAddress);

    if (it == editorWindows.end())
        return;

    // Out of the map before the window goes, so nothing reached from its destructor finds it.
    auto window = std::move (it->second);
    editorWindows.erase (it);
    window.reset();
}

void MainContentComponent::deviceTreeRebuilt()
{
    juce::StringArray gone;

    for (const auto& [mac, window] : editorWindows)
    {
        const auto node = findNodeWithProperty (MacAddress, displayTree, mac);

        if (! node.isValid() || ! (bool) node[Online_RO])
            gone.add (mac);
    }

    for (const auto& mac : gone)
        closeEditor (mac);

    updateNotice();
}

void MainContentComponent::updateNotice()
{
    if (deviceView != nullptr)
        deviceView->getEditor().updateNotice (deviceTree->getRegistryTree(),
                                              (bool) settingsTree.getProperty (DoUDPBroadcast, true));
}

void MainContentComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == settingsTree)
    {
        if (property == DoUDPBroadcast)
        {
            updateNotice();
            updateSearchButton();
        }
        else if (property == DesktopNotifications_)
        {
            notifications->setEnabled (settingsTree.getProperty (DesktopNotifications_, false));
        }

        return;
    }

    if ((property != DeviceOpen_RO && property != Online_RO) || ! isDeviceNode (tree))
        return;

    const auto key = tree[MacAddress].toString();
    const bool wanted = (bool) tree[DeviceOpen_RO] && (bool) tree[Online_RO];
    const bool hasWindow = editorWindows.count (key) != 0;

    if (hasWindow && ! wanted)
        closeEditor (key);
    else if (! hasWindow && wanted)
        openEditor (tree);
}

void MainContentComponent::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    // A group may arrive with its devices already inside it.
    forEachDeviceNode (child, [this] (const juce::ValueTree& node) { deviceNodeAdded (node); });
}

void MainContentComponent::deviceNodeAdded (const juce::ValueTree& node)
{
    const auto key = node[MacAddress].toString();

    if (auto* window = getEditorWindow (key))
    {
        // The display tree was rebuilt: this is the device's new copy.
        if (auto* editor = window->getEditor())
            editor->setNode (node);
    }
    else if ((bool) node[DeviceOpen_RO])
    {
        openEditor (node);
    }
}
