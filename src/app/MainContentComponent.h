#pragma once

#include "registry/DeviceAddressProbe.h"
#include "look/FocusRings.h"
#include "update/QuitGate.h"
#include "look/JuceGui.h"
#include "look/ZVKImageButton.h"
#include "app/DesktopNotifications.h"
#include "app/MetricsLink.h"
#include "app/RegistrySettingsLink.h"
#include "app/ZVKApplicationProperties.h"
#include "app/ZVKSplashScreen.h"
#include "editors/BrowserEditor.h"
#include "editors/FloatingWindow.h"
#include "registry/DeviceTree.h"
#include "view/DeviceDisplay.h"
#include "update/UpdateFlows.h"
#include "view/DeviceView.h"
#include "view/EventsWindow.h"
#include "view/InventoryWindow.h"
#include "view/SortTermControls.h"

#include <map>

/** The main window's content: it owns the settings, the registry, its display, the device view with its toolbar strip
    (About, Settings, Add Device and the three sort-term controls), the About box and one
    editor window per open device.

    Editor windows follow the display tree: a device node whose DeviceOpen_RO and Online_RO
    are both true has exactly one window, which outlives rebuilds of the tree.
*/
class MainContentComponent : public juce::Component,
                             public DeviceDisplay::Listener,
                             public juce::ValueTree::Listener,
                             public juce::Button::Listener
{
public:
    /** dialogs answers every box the content and the registry show; browserBackend makes the
        browser editors' page views.
    */
    MainContentComponent (UserDialogs& dialogs, const DeviceTree::Options& options = {},
                          BrowserEditor::Backend browserBackend = BrowserEditor::Backend::webBrowser());
    ~MainContentComponent() override;

    DeviceTree& getDeviceTree() { return *deviceTree; }

    /** What the device view shows, following the registry. */
    DeviceDisplay& getDeviceDisplay() { return *deviceDisplay; }

    /** The program's settings ("ZVK Remote.settings"), which the preferences edit. */
    ZVKApplicationProperties& getSettings() { return *settings; }

    /** Removes the About box and the sort dialog from the desktop, if shown. */
    void dismissTransientWindows();

    //==============================================================================
    /** Opens the editor window for a device node of the display tree, if the device is
        online, out of update mode and has what its editor needs.
    */
    void openEditor (juce::ValueTree node);

    /** The editor window of a device, or null. */
    FloatingWindow* getEditorWindow (const juce::String& macAddress) const;
    int getNumEditorWindows() const noexcept { return (int) editorWindows.size(); }

    //==============================================================================
    ZVKImageButton& getAboutButton() noexcept { return aboutButton; }
    ZVKImageButton& getSettingsButton() noexcept { return settingsButton; }
    ZVKImageButton& getAddButton() noexcept { return addButton; }
    ZVKImageButton& getSearchButton() noexcept { return searchButton; }
    ZVKImageButton& getEventsButton() noexcept { return eventsButton; }
    ZVKImageButton& getInventoryButton() noexcept { return inventoryButton; }
    SortTermControls& getSortTermControls() { return *sortTermControls; }
    DeviceView& getDeviceView() { return *deviceView; }

    /** The height of the toolbar strip above the device view. */
    static constexpr int toolbarHeight = 32;

    /** The About box, a member that is shown on demand. */
    ZVKSplashScreen& getAboutBox() noexcept { return aboutBox; }

    /** Shows the About box centred on this component. */
    void showAboutBox();

    /** Opens the "ZVK Remote Prefs" dialog. */
    void showPrefsDialog();

    /** "Search Again": sends the discovery request now, unless "Do UDP Broadcast" is off. */
    void searchAgain();

    /** The key that searches again, as the toolbar button does. */
    static inline const juce::KeyPress searchAgainKey { juce::KeyPress::F5Key };

    static inline const juce::String searchTooltip { "Search Again (F5): ask every device on the network to answer now" };
    static inline const juce::String searchOffTooltip { "Search Again is off while \"Do UDP Broadcast\" is off (Settings)" };

    /** Opens the "Events" window, or brings it to the front when it is open. */
    void showEvents();

    /** The "Events" window, or null while it is closed. */
    EventsWindow* getEventsWindow() const noexcept { return eventsWindow.get(); }

    /** Opens the "Inventory" window, or brings it to the front when it is open. */
    void showInventory();

    /** The "Inventory" window, or null while it is closed. */
    InventoryWindow* getInventoryWindow() const noexcept { return inventoryWindow.get(); }

    /** Devices going offline or raising an alarm, on the desktop (the setting turns it on). */
    DesktopNotifications& getNotifications() noexcept { return *notifications; }

    /** The key that opens the "Inventory" window, as the toolbar button does. */
    static inline const juce::KeyPress inventoryKey { 'i', juce::ModifierKeys::ctrlModifier, 0 };

    /** The key that opens the "Events" window, as the toolbar button does. */
    static inline const juce::KeyPress eventsKey { 'e', juce::ModifierKeys::ctrlModifier, 0 };

    /** The MAC texts of the devices selected in the device list. */
    juce::StringArray getSelectedMacs() const;

    /** Opens the "Add Device at IP Address" dialog; "Add" adds the device at that address. */
    void showAddDeviceDialog();

    /** Adds the device at an address typed by the user, as if it had answered discovery:
        it is asked for its model code and MAC address and then connected like any device
        that answered. When nothing answers, or the device is in the list and online already,
        a box says so and nothing else changes. The device is asked on the registry's workers
        and the window stays usable meanwhile; done, if given, is called on the message thread
        with true when a device was connected (never once this component has gone).
    */
    void addDeviceAt (const juce::String& ipAddress, std::function<void (bool connected)> done = {});

    /** Additions by address still being asked or connected. */
    int getNumAddsInHand() const noexcept { return numAddsInHand; }

    /** The line under the toolbar that says which addresses are being asked ("Asking
        10.238.0.12... (up to 7 s)", "Asking 10.238.0.12 and 1 more... (up to 7 s)"), shown while
        any is, above the device list; its tooltip names every address.
    */
    juce::Label& getAskingLine() noexcept { return askingLine; }

    //==============================================================================
    /** Quits through quitNow, at once unless firmware is being sent to devices. Then a quit
        asked from the window (askFirst) is put to the user first; after that, or at once for
        a quit signal, every transfer is stopped at its next safe point and quitNow is called
        once each has ended with its outcome logged and stored and every W9 told to leave its
        update mode. Meanwhile the window goes on drawing, a banner says what it waits for, and
        the device list and toolbar take no input. quitNow is called once at most.
    */
    void quitWhenUpdatesHaveEnded (bool askFirst, std::function<void()> quitNow);

    /** The banner shown while a quit waits for firmware updates. */
    juce::Label& getQuitBanner() noexcept { return quitBanner; }

    static constexpr int quitBannerHeight = 28;
    static constexpr int askingLineHeight = 22;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void focusOfChildComponentChanged (FocusChangeType cause) override;
    bool keyPressed (const juce::KeyPress& key) override;

    void buttonClicked (juce::Button* button) override;
    void deviceTreeRebuilt() override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;

private:
    void setUpToolbarButton (ZVKImageButton& button, const void* png, int pngSize, const juce::String& tooltip);
    void deviceNodeAdded (const juce::ValueTree& node);
    void updateNotice();
    void updateSearchButton();
    void closeEditor (const juce::String& macAddress);
    static void bringProgramWindowsForward();
    void addressAnswered (const juce::String& ipAddress, const DeviceAddressProbe& found,
                          std::function<void (bool)> done);
    void addFinished (const juce::String& ipAddress, bool connected, const std::function<void (bool)>& done);
    void updateAskingLine();

    //==============================================================================
    UserDialogs& dialogs;
    BrowserEditor::Backend browserBackend;
    FocusRings focusRings;

    ZVKSplashScreen aboutBox;
    ZVKImageButton addButton { "Add" }, aboutButton { "About" }, settingsButton { "Settings" }, searchButton { "Search Again" },
        eventsButton { "Events" }, inventoryButton { "Inventory" };
    std::unique_ptr<SortTermControls> sortTermControls;   // the labels, arrows and sort dialog
    std::map<juce::String, std::unique_ptr<FloatingWindow>> editorWindows;
    std::unique_ptr<EventsWindow> eventsWindow;
    std::unique_ptr<InventoryWindow> inventoryWindow;
    std::unique_ptr<DesktopNotifications> notifications;
    std::unique_ptr<ZVKApplicationProperties> settings;
    std::unique_ptr<DeviceTree> deviceTree;
    std::unique_ptr<DeviceDisplay> deviceDisplay;
    std::unique_ptr<RegistrySettingsLink> settingsLink;
    std::unique_ptr<MetricsLink> metricsLink;
    std::unique_ptr<DeviceView> deviceView;
    juce::ValueTree displayTree;   // our own handle: listeners belong to the handle
    juce::ValueTree settingsTree;   // likewise, for the notice's word on discovery
    int numAddsInHand = 0;
    juce::Label quitBanner;
    std::unique_ptr<QuitGate> quitGate;
    std::function<void()> quitNow;
    juce::StringArray addressesAsked;   // one entry per addition in hand
    juce::Label askingLine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};
