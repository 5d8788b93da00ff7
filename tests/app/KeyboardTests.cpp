#include "app/GuiTestHelpers.h"
#include "app/MainContentTestFixture.h"
#include "app/RemoteLookAndFeel.h"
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
