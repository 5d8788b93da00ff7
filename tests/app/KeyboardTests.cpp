#include "app/AddDeviceDialog.h"
#include "app/GuiTestHelpers.h"
#include "app/JuceUserDialogs.h"
#include "app/PrefsDialog.h"
#include "app/MainContentTestFixture.h"
#include "look/RemoteLookAndFeel.h"
#include "view/DeviceViewEditor.h"
#include "view/DeviceViewItem.h"
#include "view/DeviceViewPropertyEditor.h"
#include "view/ViewTestHelpers.h"

using namespace DeviceIds;

namespace
{
/** The main content on the desktop, driven by keys as a user without a mouse would. */
struct KeyboardTest : public zvktest::MainContentTest
{
    RemoteLookAndFeel lookAndFeel;

    void SetUp() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        MainContentTest::SetUp();
        content->setBounds (50, 50, 800, 600);
        content->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        content->setVisible (true);
        zvktest::pumpFor (50);
    }

    void TearDown() override
    {
        content->removeFromDesktop();
        MainContentTest::TearDown();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    bool press (const juce::KeyPress& key)
    {
        const bool used = content->getPeer()->handleKeyPress (key);
        zvktest::pumpFor (30);
        return used;
    }

    DeviceView::Editor& view() { return content->getDeviceView().getEditor(); }
};
}

//==============================================================================
TEST_F (KeyboardTest, EscapeClosesTheAboutBox)
{
    content->showAboutBox();
    ASSERT_TRUE (content->getAboutBox().isOnDesktop());

    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (content->getAboutBox().isOnDesktop());
    EXPECT_FALSE (content->getAboutBox().isCurrentlyModal());
}

TEST_F (KeyboardTest, TabReachesTheToolbarTheTreeAndThePropertyPanelAndTheFocusIsDrawn)
{
    addDevice ("Browser", "00-00-00-00-00-61");
    zvktest::pumpFor (50);
    auto* item = zvktest::findItem (view().getRootItem(), displayNode ("00-00-00-00-00-61"));
    ASSERT_NE (item, nullptr);
    item->setSelected (true, true);
    zvktest::pumpFor (50);

    view().getTreeView().grabKeyboardFocus();
    zvktest::pumpFor (30);

    bool about = false, settings = false, add = false, tree = false, panel = false;
    juce::StringArray visited;

    for (int i = 0; i < 40; ++i)
    {
        press (juce::KeyPress (juce::KeyPress::tabKey));
        auto* focused = juce::Component::getCurrentlyFocusedComponent();

        if (focused == nullptr)
            break;

        visited.add (focused->getName().isNotEmpty() ? focused->getName() : juce::String (typeid (*focused).name()));
        about = about || focused == &content->getAboutButton();
        settings = settings || focused == &content->getSettingsButton();
        add = add || focused == &content->getAddButton();
        tree = tree || view().getTreeView().isParentOf (focused) || focused == &view().getTreeView();
        panel = panel || view().getPropertyEditor().isParentOf (focused);

        if (focused == &content->getAddButton())
        {
            // The focused control carries a ring drawn over it, inside its window.
            auto* parent = focused->getParentComponent();
            auto* ring = parent->getChildComponent (parent->getIndexOfChildComponent (focused) + 1);
            ASSERT_NE (ring, nullptr);
            EXPECT_TRUE (ring->getBounds().contains (focused->getBounds())) << ring->getBounds().toString();
            zvktest::saveScreenshot (content->createComponentSnapshot ({ 0, 0, 260, 40 }), "toolbar_add_focused");
        }
    }

    SCOPED_TRACE (visited.joinIntoString (" > "));
    EXPECT_TRUE (about);
    EXPECT_TRUE (settings);
    EXPECT_TRUE (add);
    EXPECT_TRUE (tree);
    EXPECT_TRUE (panel);
}

//==============================================================================
namespace
{
/** The main content with the program's own boxes (JUCE's alert windows) on the desktop. */
struct RealBoxesTest : public ::testing::Test
{
    zvktest::ScopedConfigFolder config;
    RemoteLookAndFeel lookAndFeel;
    JuceUserDialogs dialogs;
    zvktest::FakeBrowserBackend browsers;
    std::unique_ptr<MainContentComponent> content;

    void SetUp() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        content = std::make_unique<MainContentComponent> (dialogs, zvktest::MainContentTest::loopbackOptions(), browsers.backend());
        content->setBounds (50, 50, 800, 600);
        content->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        content->setVisible (true);
        zvktest::pumpFor (50);
    }

    void TearDown() override
    {
        closeModalWindows();
        content.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    static void closeModalWindows()
    {
        for (int i = 0; i < 5 && juce::Component::getCurrentlyModalComponent() != nullptr; ++i)
        {
            juce::Component::getCurrentlyModalComponent()->exitModalState (0);
            zvktest::pumpFor (50);
        }
    }

    template <typename WindowType>
    static WindowType* modalWindow()
    {
        return dynamic_cast<WindowType*> (juce::Component::getCurrentlyModalComponent());
    }

    /** The program's window of that title on the desktop, if one is showing. */
    static juce::DialogWindow* dialogTitled (const juce::String& title)
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
                if (window->getName() == title && window->isShowing())
                    return window;

        return nullptr;
    }

    static void press (juce::Component& window, const juce::KeyPress& key)
    {
        ASSERT_NE (window.getPeer(), nullptr);
        window.getPeer()->handleKeyPress (key);
        zvktest::pumpFor (50);
    }
};
}

TEST_F (RealBoxesTest, ResetDevicesKeepsTheListForReturnAndEscapeAndForgetsItOnlyWhenYesIsChosen)
{
    const struct
    {
        const char* what;
        std::function<void (juce::AlertWindow&)> answer;
        bool forgotten;
        // clang-format off
    } cases[] = {
        { "Return",          [] (juce::AlertWindow& box) { press (box, juce::KeyPress (juce::KeyPress::returnKey)); }, false },
        { "Escape",          [] (juce::AlertWindow& box) { press (box, juce::KeyPress (juce::KeyPress::escapeKey)); }, false },
        { "its letter n",    [] (juce::AlertWindow& box) { press (box, juce::KeyPress ('n', {}, 'n')); },             false },
        { "a click on No",   [] (juce::AlertWindow& box) { box.triggerButtonClick ("No thanks"); zvktest::pumpFor (50); }, false },
        { "Tab, then Return", [] (juce::AlertWindow& box) { press (box, juce::KeyPress (juce::KeyPress::tabKey)); press (box, juce::KeyPress (juce::KeyPress::returnKey)); }, true },
        { "its letter y",    [] (juce::AlertWindow& box) { press (box, juce::KeyPress ('y', {}, 'y')); },             true },
        { "a click on Yes",  [] (juce::AlertWindow& box) { box.triggerButtonClick ("Yes please"); zvktest::pumpFor (50); }, true },
    };
    // clang-format on

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        content->getDeviceTree().addDevice (new zvktest::FakeDevice ("Browser", "00-1A-2B-3C-4D-5E"));
        ASSERT_EQ (content->getDeviceTree().getRegistryTree().getNumChildren(), 1);

        content->showPrefsDialog();
        ASSERT_TRUE (zvktest::pumpUntil ([] { return modalWindow<juce::DialogWindow>() != nullptr; }, 2000));
        auto* prefs = dynamic_cast<PrefsDialog*> (modalWindow<juce::DialogWindow>()->getContentComponent());
        ASSERT_NE (prefs, nullptr);

        prefs->getResetButton().triggerClick();
        ASSERT_TRUE (zvktest::pumpUntil ([] { return modalWindow<juce::AlertWindow>() != nullptr; }, 2000));
        auto* box = modalWindow<juce::AlertWindow>();
        zvktest::pumpFor (100);
        zvktest::saveScreenshot (box->createComponentSnapshot (box->getLocalBounds()), "reset_devices_question");

        c.answer (*box);
        ASSERT_TRUE (zvktest::pumpUntil ([] { return modalWindow<juce::AlertWindow>() == nullptr; }, 2000)) << "the box is still open";
        zvktest::pumpFor (50);

        EXPECT_EQ (content->getDeviceTree().getRegistryTree().getNumChildren(), c.forgotten ? 0 : 1);
        closeModalWindows();
    }
}

//==============================================================================
TEST_F (RealBoxesTest, AddDeviceTakesTheAddressFromTheKeyboardAloneAndReturnAddsIt)
{
    content->getAddButton().triggerClick();
    ASSERT_TRUE (zvktest::pumpUntil ([] { return dialogTitled ("Add Device at IP Address") != nullptr; }, 2000));
    auto* window = dialogTitled ("Add Device at IP Address");
    auto* dialog = dynamic_cast<AddDeviceDialog*> (window->getContentComponent());
    ASSERT_NE (dialog, nullptr);
    zvktest::pumpFor (100);

    // No click: the first part of the address has the keyboard as the dialog opens.
    EXPECT_TRUE (dialog->getAddressComponent().getField (0).hasKeyboardFocus (true));

    // An address typed key by key, "." moving on; Return right after the last part adds it.
    // (Loopback, port 1: nothing answers there, and the box that says so shows it was asked.)
    const juce::String typed ("127.0.0.1");

    for (int i = 0; i < typed.length(); ++i)
        press (*window, juce::KeyPress ((int) typed[i], {}, typed[i]));

    zvktest::saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()), "add_device_typed");
    press (*window, juce::KeyPress (juce::KeyPress::returnKey));

    ASSERT_TRUE (zvktest::pumpUntil ([] { return dialogTitled ("Add Device at IP Address") == nullptr; }, 2000)) << "Return did not add";
    ASSERT_TRUE (zvktest::pumpUntil ([] { return modalWindow<juce::AlertWindow>() != nullptr; }, 10000));
    EXPECT_TRUE (modalWindow<juce::AlertWindow>()->getDescription().contains ("No device answered at 127.0.0.1"))
        << modalWindow<juce::AlertWindow>()->getDescription();
}

//==============================================================================
TEST_F (KeyboardTest, EscapeOrControlWClosesTheEditorWindowWithTheKeyboardAndNothingElseDoes)
{
    const struct
    {
        const char* what;
        juce::KeyPress key;
        bool closes;
        // clang-format off
    } cases[] = {
        { "Escape",           juce::KeyPress (juce::KeyPress::escapeKey),                                  true },
        { "Ctrl+W",           juce::KeyPress ('w', juce::ModifierKeys::ctrlModifier, 0),                   true },
        { "Ctrl+W, capital",  juce::KeyPress ('W', juce::ModifierKeys::ctrlModifier, 0),                   true },
        { "w alone",          juce::KeyPress ('w', {}, 'w'),                                                false },
        { "Ctrl+Shift+W",     juce::KeyPress ('W', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0), false },
        { "Return",           juce::KeyPress (juce::KeyPress::returnKey),                                  false },
    };
    // clang-format on

    const juce::String macs[] = { "00-00-00-00-00-71", "00-00-00-00-00-72" };
    addDevice ("Browser", macs[0]);
    addDevice ("W9", macs[1]);

    for (auto& mac : macs)
    {
        for (auto& c : cases)
        {
            SCOPED_TRACE (mac + ", " + c.what);
            setOpen (mac, true);
            auto* window = content->getEditorWindow (mac);
            ASSERT_NE (window, nullptr);
            zvktest::pumpFor (50);
            window->toFront (true);
            window->grabKeyboardFocus();
            zvktest::pumpFor (30);

            window->getPeer()->handleKeyPress (c.key);
            zvktest::pumpFor (50);

            // The window goes as by its close button: the device's open flag is cleared.
            EXPECT_EQ (! (bool) displayNode (mac)[DeviceIds::DeviceOpen_RO], c.closes);
            EXPECT_EQ (content->getEditorWindow (mac) == nullptr, c.closes);
            setOpen (mac, false);
        }
    }
}
