#include "app/AddDeviceDialog.h"
#include "app/GuiTestHelpers.h"
#include "app/MainContentTestFixture.h"
#include "app/PrefsDialog.h"
#include "registry/LoopbackUdp.h"
#include "view/DeviceViewEditor.h"

using namespace DeviceIds;

namespace
{
struct MainContentLayoutTest : public zvktest::MainContentTest
{};

/** The dialog window that is modal now, and its content, or nulls. */
template <typename Content>
std::pair<juce::DialogWindow*, Content*> modalDialog()
{
    auto* window = dynamic_cast<juce::DialogWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    return { window, window != nullptr ? dynamic_cast<Content*> (window->getContentComponent()) : nullptr };
}
}

//==============================================================================
TEST_F (MainContentLayoutTest, LaysOutTheToolbarSortControlsAndViewForNarrowAndWideWindows)
{
    // clang-format off
    const struct { int width; int x0; } cases[] = {
        { 400,  226 },      // narrow: the controls start right of the six buttons
        { 625,  226 },
        { 626,  226 },
        { 627,  227 },
        { 1200, 800 },      // wide: the controls keep 400 pixels from the right edge
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        content->setSize (c.width, 500);

        EXPECT_EQ (content->getDeviceView().getBounds(), juce::Rectangle<int> (0, 32, c.width, 468));
        EXPECT_EQ (content->getAboutButton().getBounds(), juce::Rectangle<int> (6, 4, 24, 24));
        EXPECT_EQ (content->getSettingsButton().getBounds(), juce::Rectangle<int> (42, 4, 24, 24));
        EXPECT_EQ (content->getAddButton().getBounds(), juce::Rectangle<int> (78, 4, 24, 24));
        EXPECT_EQ (content->getSearchButton().getBounds(), juce::Rectangle<int> (114, 4, 24, 24));
        EXPECT_EQ (content->getEventsButton().getBounds(), juce::Rectangle<int> (150, 4, 24, 24));
        EXPECT_EQ (content->getInventoryButton().getBounds(), juce::Rectangle<int> (186, 4, 24, 24));

        auto& controls = content->getSortTermControls();

        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (controls.getLabel (i).getBounds(), juce::Rectangle<int> (c.x0 + 134 * i, 6, 130, 20));
            EXPECT_EQ (controls.getArrow (i).getBounds(), juce::Rectangle<int> (c.x0 + 134 * i + 114, 14, 11, 8));
            EXPECT_EQ (controls.getLabel (i).getParentComponent(), content.get());
        }
    }
}

TEST_F (MainContentLayoutTest, ToolbarButtonsCarryTheirNamesTooltipsAndIcons)
{
    // clang-format off
    const struct { ZVKImageButton& button; const char* name; const char* tooltip; } cases[] = {
        { content->getAddButton(),      "Add",      "Add Device" },
        { content->getAboutButton(),    "About",    "About" },
        { content->getSettingsButton(), "Settings", "Settings" },
        { content->getSearchButton(),   "Search Again", "Search Again (F5): ask every device on the network to answer now" },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.button.getName(), c.name);
        EXPECT_EQ (c.button.getTooltip(), c.tooltip);
        EXPECT_TRUE (c.button.isVisible());
        EXPECT_EQ (c.button.getParentComponent(), content.get());

        auto* normal = dynamic_cast<juce::DrawableImage*> (c.button.getNormalImage());
        auto* over = dynamic_cast<juce::DrawableImage*> (c.button.getOverImage());
        auto* down = dynamic_cast<juce::DrawableImage*> (c.button.getDownImage());
        ASSERT_NE (normal, nullptr);
        ASSERT_NE (over, nullptr);
        ASSERT_NE (down, nullptr);
        EXPECT_EQ (normal->getImage().getWidth(), 24);
        EXPECT_EQ (normal->getImage().getHeight(), 24);
        EXPECT_EQ (normal->getOverlayColour(), juce::Colour (0xffffffff));
        EXPECT_EQ (down->getOverlayColour(), juce::Colour (0xffffffff));
        EXPECT_EQ (over->getOverlayColour(), juce::Colour (0xff90ee90));
    }
}

TEST_F (MainContentLayoutTest, TheViewShowsTheDisplayTree)
{
    EXPECT_EQ (content->getDeviceView().getEditor().getRoot(), display().getDisplayTree());
    EXPECT_TRUE (content->getDeviceView().isVisible());
}

TEST_F (MainContentLayoutTest, DrawsTheToolbarStripAndDevices)
{
    addDevice ("Browser", "00-1A-2B-3C-4D-5E", "127.0.0.1");
    addDevice ("W9", "00-1A-2B-3C-4D-9F", "127.0.0.2");
    content->setSize (900, 400);
    zvktest::pumpFor (100);

    const auto image = content->createComponentSnapshot (content->getLocalBounds());

    // The strip is the window's blue; the icons are white on it.
    EXPECT_EQ (image.getPixelAt (3, 2), juce::Colour (0xff1a5480));
    int whiteInIcons = 0;

    for (int y = 4; y < 28; ++y)
        for (int x = 6; x < 102; ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.9f)
                ++whiteInIcons;

    EXPECT_GT (whiteInIcons, 60);
    zvktest::saveScreenshot (image, "main-content");
}

//==============================================================================
TEST_F (MainContentLayoutTest, AboutShowsTheBoxAndDeactivationDismissesIt)
{
    content->setBounds (100, 100, 800, 600);
    content->addToDesktop (0);
    content->setVisible (true);

    content->buttonClicked (&content->getAboutButton());
    EXPECT_TRUE (content->getAboutBox().isOnDesktop());
    EXPECT_TRUE (content->getAboutBox().isCurrentlyModal());
    EXPECT_EQ (content->getAboutBox().getScreenBounds(), juce::Rectangle<int> (200, 200, 600, 400));

    content->dismissTransientWindows();
    EXPECT_FALSE (content->getAboutBox().isOnDesktop());
    EXPECT_FALSE (content->getAboutBox().isCurrentlyModal());

    content->removeFromDesktop();
}

TEST_F (MainContentLayoutTest, SettingsOpensThePrefsDialog)
{
    content->buttonClicked (&content->getSettingsButton());

    auto [window, prefs] = modalDialog<PrefsDialog>();
    ASSERT_NE (window, nullptr);
    ASSERT_NE (prefs, nullptr);
    EXPECT_EQ (window->getName(), "ZVK Remote Prefs");
    EXPECT_EQ (window->getBackgroundColour(), juce::Colour (0xff808080));
    EXPECT_FALSE (window->isResizable());
    EXPECT_TRUE (window->escapeKeyPressed());

    EXPECT_TRUE (zvktest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 2000));
}

TEST_F (MainContentLayoutTest, AddOpensTheAddDeviceDialogAndCancelChangesNothing)
{
    content->buttonClicked (&content->getAddButton());

    auto [window, add] = modalDialog<AddDeviceDialog>();
    ASSERT_NE (window, nullptr);
    ASSERT_NE (add, nullptr);
    EXPECT_EQ (window->getName(), "Add Device at IP Address");
    EXPECT_FALSE (window->isResizable());

    add->getCancelButton().triggerClick();
    EXPECT_TRUE (zvktest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 2000));
    zvktest::pumpFor (50);

    EXPECT_TRUE (dialogs.shown.empty());
    EXPECT_EQ (registry().getRegistryTree().getNumChildren(), 0);
}

//==============================================================================
TEST_F (MainContentLayoutTest, SearchAgainSendsTheRequestNowAndIsGreyedWhileBroadcastIsOff)
{
    // A stand-in for the network: the request goes to this address, on the discovery port.
    const auto listenAt = zvktest::processLoopbackAddress (60);
    auto options = loopbackOptions();
    options.broadcastAddress = listenAt;
    content.reset();
    start (options);
    content->setSize (600, 300);

    auto* discovery = registry().getDiscovery();
    ASSERT_NE (discovery, nullptr);
    zvktest::LoopbackUdp network (listenAt, discovery->getPort());
    ASSERT_TRUE (network.bound);

    // The first request, sent by itself once.
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return network.receive (20) == "D"; }, 3000));
    zvktest::pumpFor (300);
    EXPECT_EQ (network.receive (50), "");

    auto& button = content->getSearchButton();

    const struct
    {
        const char* name;
        std::function<void()> ask;
    } ways[] = {
        { "button", [&] { button.triggerClick(); } },
        { "key", [&] { content->keyPressed (MainContentComponent::searchAgainKey); } },
    };

    for (bool broadcasting : { true, false, true })
    {
        content->getSettings().getTree().setProperty (DoUDPBroadcast, broadcasting, nullptr);

        // Switching broadcasting on searches by itself, at the next discovery tick (one every
        // 200 ms, run by the message loop); that request is not the one tested.
        zvktest::pumpFor (400);
        while (network.receive (100) == "D")
            zvktest::pumpFor (10);

        EXPECT_EQ (button.isEnabled(), broadcasting);
        EXPECT_EQ (button.getTooltip(), broadcasting ? MainContentComponent::searchTooltip : MainContentComponent::searchOffTooltip);

        for (auto& way : ways)
        {
            SCOPED_TRACE (juce::String (way.name) + (broadcasting ? " on" : " off"));
            way.ask();
            zvktest::pumpFor (50);
            EXPECT_EQ (network.receive (broadcasting ? 2000 : 300), broadcasting ? "D" : "");
            EXPECT_EQ (network.receive (50), "");   // once
        }

        zvktest::saveScreenshot (content->createComponentSnapshot ({ 0, 0, 300, 32 }),
                                 broadcasting ? "toolbar-search-on" : "toolbar-search-off");
    }
}

TEST_F (MainContentLayoutTest, TheEventsButtonAndCtrlEOpenOneEventsWindowThatClosesFromItsOwnButton)
{
    addDevice ("W9", "00-1A-2B-3C-4D-9F", "127.0.0.2");
    addDevice ("Browser", "00-1A-2B-3C-4D-5E", "127.0.0.1");
    content->setSize (900, 400);
    zvktest::pumpFor (100);

    ASSERT_EQ (content->getEventsWindow(), nullptr);
    content->getEventsButton().triggerClick();
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return content->getEventsWindow() != nullptr; }, 2000));

    // The key brings the same window forward instead of a second one.
    auto* window = content->getEventsWindow();
    EXPECT_TRUE (content->keyPressed (MainContentComponent::eventsKey));
    EXPECT_EQ (content->getEventsWindow(), window);
    EXPECT_EQ (window->getWindow().getName(), "Events");

    // What it reads: the registry's log folder; the device list's selection.
    auto& events = window->getContent();
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return events.getStatusText().contains ("entries shown"); }, 5000));
    EXPECT_TRUE (content->getSelectedMacs().isEmpty());
    display().findDisplayNode ("00-1A-2B-3C-4D-5E").setProperty (DeviceIds::NodeSelected_RO, true, nullptr);
    EXPECT_EQ (content->getSelectedMacs(), juce::StringArray ("00-1A-2B-3C-4D-5E"));

    window->getWindow().closeButtonPressed();
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return content->getEventsWindow() == nullptr; }, 2000));

    EXPECT_TRUE (content->keyPressed (MainContentComponent::eventsKey));
    ASSERT_NE (content->getEventsWindow(), nullptr);
    zvktest::saveScreenshot (content->createComponentSnapshot (content->getLocalBounds().removeFromTop (32)), "toolbar-with-events");
}

TEST_F (MainContentLayoutTest, DesktopNotificationsAreOffUntilTheSettingTurnsThemOn)
{
    auto settingsTree = content->getSettings().getTree();
    EXPECT_FALSE ((bool) settingsTree[DesktopNotifications_]);
    EXPECT_FALSE (content->getNotifications().isEnabled());

    settingsTree.setProperty (DesktopNotifications_, true, nullptr);
    EXPECT_TRUE (content->getNotifications().isEnabled());
    settingsTree.setProperty (DesktopNotifications_, false, nullptr);
    EXPECT_FALSE (content->getNotifications().isEnabled());
}
