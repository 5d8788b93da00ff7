#include "look/RemoteLookAndFeel.h"
#include "registry/DeviceIds.h"
#include "registry/DeviceTree.h"
#include "support/TestHelpers.h"
#include "view/DeviceViewEditor.h"
#include "view/DeviceViewItem.h"
#include "view/DeviceViewPropertyEditor.h"
#include "view/ScriptedMenus.h"
#include "view/ViewTestHelpers.h"

#include <gtest/gtest.h>

using namespace DeviceIds;

namespace
{
/** The device view on the desktop, so that real mouse and key events reach it. */
struct RowInputTest : public ::testing::Test
{
    zvktest::FakeDialogs dialogs;
    zvktest::ScriptedMenus menus;
    juce::ValueTree root { Devices };
    std::unique_ptr<DeviceView> view;
    juce::Array<juce::Identifier> savedEditable;

    void SetUp() override
    {
        savedEditable = DeviceTree::editableProperties();
        DeviceTree::editableProperties() = { DeviceName, juce::Identifier ("Location") };
        root.setProperty (NodeDescription_RO, "All", nullptr);
    }

    void TearDown() override
    {
        if (view != nullptr && view->isOnDesktop())
            view->removeFromDesktop();

        view.reset();
        DeviceTree::editableProperties() = savedEditable;
    }

    juce::ValueTree add (const juce::String& mac, const juce::String& name, juce::ValueTree parent = {})
    {
        juce::ValueTree d (Browser);
        d.setProperty (DeviceName, name, nullptr);
        d.setProperty (FirmwareVersion, "1.0.0", nullptr);
        d.setProperty (MacAddress, mac, nullptr);
        d.setProperty ("Location", "Rack 1", nullptr);
        d.setProperty (DeviceOpen_RO, false, nullptr);
        d.setProperty (Online_RO, true, nullptr);
        (parent.isValid() ? parent : root).appendChild (d, nullptr);
        return d;
    }

    void show()
    {
        view = std::make_unique<DeviceView> (dialogs, menus);
        view->setBounds (100, 100, 600, 400);
        view->getEditor().setRoot (root);
        view->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        view->setVisible (true);
        settle();
    }

    static void settle() { zvktest::pumpFor (30); }

    juce::TreeView& tree() { return view->getEditor().getTreeView(); }
    DeviceView::Item* item (const juce::ValueTree& n) { return zvktest::findItem (view->getEditor().getRootItem(), n); }

    void select (std::initializer_list<juce::ValueTree> nodes)
    {
        tree().clearSelectedItems();

        for (auto& n : nodes)
            item (n)->setSelected (true, false);

        settle();
    }

    juce::Array<juce::PropertyComponent*> rows() { return zvktest::propertyRows (view->getEditor().getPropertyEditor()); }

    juce::PropertyComponent* row (const juce::String& name)
    {
        for (auto* r : rows())
            if (r->getName() == name)
                return r;

        return nullptr;
    }

    /** One press and release at x in the row, as the mouse makes them. */
    void click (const juce::ValueTree& node, int xInRow, juce::int64 at)
    {
        auto* peer = view->getPeer();
        const auto r = item (node)->getItemPosition (true);
        const auto p = view->getLocalPoint (&tree(), juce::Point<int> (r.getX() + xInRow, r.getCentreY())).toFloat();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, at);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, juce::ModifierKeys(), 0.0f, 0.0f, at + 20);
        settle();
    }

    void doubleClick (const juce::ValueTree& node, int xInRow)
    {
        const auto t = juce::Time::currentTimeMillis();
        click (node, xInRow, t);
        click (node, xInRow, t + 80);
        zvktest::pumpFor (450);   // beyond the double-click time, so the next click stands alone
    }

    bool pressKey (const juce::KeyPress& key)
    {
        const bool used = view->getPeer()->handleKeyPress (key);
        settle();
        return used;
    }
};
}

//==============================================================================
TEST_F (RowInputTest, ADoubleClickOpensTheEditorWhereverOnTheRow)
{
    auto one = add ("00-00-00-00-00-01", "One");
    show();

    // clang-format off
    const struct { const char* where; int x; } places[] = {
        { "on the icon", 8 },
        { "on the name", 100 },
        { "right of the name", 400 },
    };
    // clang-format on

    for (const auto& p : places)
    {
        SCOPED_TRACE (p.where);
        one.setProperty (DeviceOpen_RO, false, nullptr);

        doubleClick (one, p.x);
        EXPECT_TRUE ((bool) one[DeviceOpen_RO]);
    }

    // A single press on the icon still opens and closes it.
    one.setProperty (DeviceOpen_RO, false, nullptr);
    click (one, 8, juce::Time::currentTimeMillis());
    EXPECT_TRUE ((bool) one[DeviceOpen_RO]);
    zvktest::pumpFor (450);
    click (one, 8, juce::Time::currentTimeMillis());
    EXPECT_FALSE ((bool) one[DeviceOpen_RO]);
}

TEST_F (RowInputTest, ReturnOnSelectedRowsOpensTheirEditors)
{
    juce::ValueTree group ("Studio A");
    group.setProperty (Property, "Location", nullptr);
    group.setProperty (Value, "Studio A", nullptr);
    root.appendChild (group, nullptr);
    auto one = add ("00-00-00-00-00-01", "One", group);
    auto two = add ("00-00-00-00-00-02", "Two", group);
    auto gone = add ("00-00-00-00-00-03", "Gone", group);
    gone.setProperty (Online_RO, false, nullptr);
    show();

    tree().grabKeyboardFocus();
    ASSERT_TRUE (tree().hasKeyboardFocus (true));

    select ({ one, two, gone });
    EXPECT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE ((bool) one[DeviceOpen_RO]);
    EXPECT_TRUE ((bool) two[DeviceOpen_RO]);
    EXPECT_FALSE ((bool) gone[DeviceOpen_RO]);

    // Return opens; it never closes an open editor.
    EXPECT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE ((bool) one[DeviceOpen_RO]);

    // On a group row it is the tree's: the group closes, no editor opens.
    one.setProperty (DeviceOpen_RO, false, nullptr);
    select ({ group });
    pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_FALSE (item (group)->isOpen());
    EXPECT_FALSE ((bool) one[DeviceOpen_RO]);
}

//==============================================================================
TEST_F (RowInputTest, AnOfflineOrUpdatingDeviceShowsItsPropertiesReadOnlyAndSaysWhy)
{
    // clang-format off
    const struct { const char* what; juce::Identifier property; juce::var value; const char* reason; } cases[] = {
        { "online",   Online_RO,               true,  "" },
        { "offline",  Online_RO,               false, "Offline" },
        { "updating", DeviceUpdateProgress_RO, 45,    "Firmware update running" },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        root.removeAllChildren (nullptr);
        auto device = add ("00-00-00-00-00-01", "One");
        device.setProperty (c.property, c.value, nullptr);
        show();
        select ({ device });

        const bool readOnly = juce::String (c.reason).isNotEmpty();
        ASSERT_NE (row ("Device Name"), nullptr);
        EXPECT_EQ (row ("Device Name")->isEnabled(), ! readOnly);
        EXPECT_EQ (row ("Location")->isEnabled(), ! readOnly);
        EXPECT_EQ (row ("Device Name")->getTooltip().startsWith (c.reason), true) << row ("Device Name")->getTooltip();
        EXPECT_EQ (readOnly, row ("Device Name")->getTooltip().isNotEmpty());

        // The tip shows wherever the mouse rests on the row.
        for (auto* child : row ("Device Name")->getChildren())
        {
            if (auto* tipped = dynamic_cast<juce::SettableTooltipClient*> (child))
            {
                EXPECT_EQ (tipped->getTooltip(), row ("Device Name")->getTooltip());
            }
        }

        const auto sections = view->getEditor().getPropertyEditor().getSectionNames();
        EXPECT_EQ (sections.size(), readOnly ? 1 : 0);

        if (readOnly)
        {
            EXPECT_TRUE (sections[0].startsWith (c.reason)) << sections[0];
        }

        view->removeFromDesktop();
        view.reset();
    }
}

TEST_F (RowInputTest, RowsTurnReadOnlyWhileTheSelectedDeviceIsOfflineAndBackWhenItReturns)
{
    auto device = add ("00-00-00-00-00-01", "One");
    show();
    select ({ device });
    ASSERT_TRUE (row ("Device Name")->isEnabled());

    device.setProperty (Online_RO, false, nullptr);
    settle();
    EXPECT_FALSE (row ("Device Name")->isEnabled());

    device.setProperty (Online_RO, true, nullptr);
    settle();
    EXPECT_TRUE (row ("Device Name")->isEnabled());
}

TEST_F (RowInputTest, SeveralSelectedDevicesWithOneOfflineShowTheMergedRowsReadOnly)
{
    auto one = add ("00-00-00-00-00-01", "One");
    auto two = add ("00-00-00-00-00-02", "Two");
    show();

    select ({ one, two });
    ASSERT_NE (row ("Location"), nullptr);
    EXPECT_TRUE (row ("Location")->isEnabled());

    two.setProperty (Online_RO, false, nullptr);
    select ({ one, two });
    EXPECT_FALSE (row ("Location")->isEnabled());
    EXPECT_TRUE (row ("Location")->getTooltip().contains ("1 of the selected devices")) << row ("Location")->getTooltip();
}

TEST_F (RowInputTest, TheReadOnlyPanelOfAnOfflineDeviceIsDrawn)
{
    auto device = add ("00-00-00-00-00-01", "Rack Left");
    device.setProperty (Online_RO, false, nullptr);
    add ("00-00-00-00-00-02", "Rack Right");

    RemoteLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    show();
    select ({ device });

    zvktest::savePng (view->createComponentSnapshot (view->getLocalBounds()), "offline_device_read_only");
    EXPECT_FALSE (row ("Device Name")->isEnabled());

    view->removeFromDesktop();
    view.reset();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
