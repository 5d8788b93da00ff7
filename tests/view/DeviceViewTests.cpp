#include "look/RemoteLookAndFeel.h"
#include "registry/DeviceIds.h"
#include "registry/DeviceTree.h"
#include "view/DeviceDisplay.h"
#include "support/TestHelpers.h"
#include "view/DeviceViewEditor.h"
#include "view/DeviceViewItem.h"
#include "view/DeviceViewPropertyEditor.h"
#include "view/JuceMenuPresenter.h"
#include "view/ScriptedMenus.h"
#include "view/ViewTestHelpers.h"

#include <gtest/gtest.h>

using namespace DeviceIds;
using Item = DeviceView::Item;
using Icon = Item::RowLook::Icon;

namespace
{
juce::ValueTree makeDevice (const juce::Identifier& type, const juce::String& mac, const juce::String& name)
{
    juce::ValueTree d (type);
    d.setProperty (DeviceName, name, nullptr);
    d.setProperty (DeviceModel, type == W9 ? "W9" : "NQ-4", nullptr);
    d.setProperty (FirmwareVersion, "1.0.0", nullptr);
    d.setProperty (IPAddress, "127.0.0.1", nullptr);
    d.setProperty (MacAddress, mac, nullptr);
    d.setProperty ("Location", "Rack 1", nullptr);
    d.setProperty (DeviceOpen_RO, false, nullptr);
    d.setProperty (WindowPosition_RO, defaultEditorWindowPosition, nullptr);
    d.setProperty (Online_RO, true, nullptr);
    return d;
}

/** The scripted dialogs, able to keep a confirmation box open until the test answers it. */
struct HoldingDialogs : public zvktest::FakeDialogs
{
    bool hold = false;
    std::function<void (bool)> held;

    void askTwoButtons (const juce::String& title, const juce::String& message,
                        const juce::String& first, const juce::String& second,
                        std::function<void (bool)> onAnswer) override
    {
        if (! hold)
        {
            FakeDialogs::askTwoButtons (title, message, first, second, std::move (onAnswer));
            return;
        }

        shown.push_back ({ "question", title, message, { first, second } });
        held = std::move (onAnswer);
    }

    void answerHeld (bool answer)
    {
        auto callback = std::move (held);
        held = nullptr;

        if (callback)
            callback (answer);
    }
};

struct DeviceViewTest : public ::testing::Test
{
    HoldingDialogs dialogs;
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
        view.reset();
        DeviceTree::editableProperties() = savedEditable;
    }

    juce::ValueTree add (const juce::Identifier& type, const juce::String& mac, const juce::String& name,
                         juce::ValueTree parent = {})
    {
        auto d = makeDevice (type, mac, name);
        (parent.isValid() ? parent : root).appendChild (d, nullptr);
        return d;
    }

    void show()
    {
        view = std::make_unique<DeviceView> (dialogs, menus);
        view->setSize (600, 400);
        view->getEditor().setRoot (root);
        settle();
    }

    static void settle() { zvktest::pumpFor (30); }

    juce::TreeView& tree() { return view->getEditor().getTreeView(); }
    Item* rootItem() { return view->getEditor().getRootItem(); }
    Item* item (const juce::ValueTree& n) { return zvktest::findItem (rootItem(), n); }

    void select (std::initializer_list<juce::ValueTree> nodes)
    {
        tree().clearSelectedItems();

        for (auto& n : nodes)
            item (n)->setSelected (true, false);

        settle();
    }

    void rightClick (const juce::ValueTree& n)
    {
        item (n)->itemClicked (zvktest::mouseEventOn (tree(), juce::ModifierKeys::rightButtonModifier));
    }

    juce::Array<juce::PropertyComponent*> rows()
    {
        return zvktest::propertyRows (view->getEditor().getPropertyEditor());
    }

    juce::String rowNames()
    {
        juce::StringArray names;

        for (auto* r : rows())
            names.add (r->getName() + (r->isEnabled() ? "" : "(off)"));

        return names.joinIntoString ("|");
    }

    juce::TextPropertyComponent* textRow (const juce::String& name)
    {
        for (auto* r : rows())
            if (r->getName() == name)
                return dynamic_cast<juce::TextPropertyComponent*> (r);

        return nullptr;
    }
};

//==============================================================================
struct RowCase
{
    const char* name;
    std::function<juce::ValueTree()> makeNode;
    juce::String label, suffix;
    int textX;
    juce::Colour colour;
    Icon icon;
};

const juce::Colour black { 0xff000000 }, red { 0xffff0000 }, blue { 0xff0000ff }, cogGrey { 0xff2a2a2a };

juce::ValueTree browserWith (std::initializer_list<std::pair<juce::Identifier, juce::var>> props)
{
    auto d = makeDevice (Browser, "00-00-00-00-00-01", "Rack Box");

    for (auto& [k, v] : props)
        d.setProperty (k, v, nullptr);

    return d;
}

const std::vector<RowCase>& rowCases()
{
    static const std::vector<RowCase> cases {
        { "reachable", [] { return browserWith ({}); },
          "Rack Box", "", 22, black, Icon::online },
        { "open", [] { return browserWith ({ { DeviceOpen_RO, true } }); },
          "Rack Box", "", 22, black, Icon::open },
        { "offline", [] { return browserWith ({ { Online_RO, false } }); },
          "Rack Box", " [Offline]", 22, red, Icon::status },
        { "offline_pending", [] { return browserWith ({ { Online_RO, false }, { DeviceWantsUpdate_RO, true } }); },
          "Rack Box", " [Pending Update]", 22, blue, Icon::status },
        { "updating_section", [] { return browserWith ({ { DeviceUpdateProgress_RO, 45 }, { DeviceUpdateSection_RO, "Copying Flash" } }); },
          "Rack Box", " [Copying Flash]", 110, blue, Icon::status },
        { "updating", [] { return browserWith ({ { DeviceUpdateProgress_RO, 70 } }); },
          "Rack Box", " [Updating]", 110, blue, Icon::status },
        { "update_mode_zero", [] { return browserWith ({ { DeviceUpdateProgress_RO, 0 } }); },
          "Rack Box", " [Updating]", 110, blue, Icon::status },
        { "found_in_update_mode", [] { return browserWith ({ { DeviceInUpdateMode_RO, true }, { DeviceUpdateProgress_RO, 0 } }); },
          "Rack Box", " [In Update Mode]", 22, blue, Icon::status },
        { "update_mode_transfer_started", [] { return browserWith ({ { DeviceInUpdateMode_RO, true }, { DeviceUpdateProgress_RO, 0 }, { DeviceUpdateSection_RO, "Erasing" } }); },
          "Rack Box", " [Erasing]", 110, blue, Icon::status },
        { "update_mode_progress", [] { return browserWith ({ { DeviceInUpdateMode_RO, true }, { DeviceUpdateProgress_RO, 12 } }); },
          "Rack Box", " [Updating]", 110, blue, Icon::status },
        { "w9_in_update_mode_without_name", [] {
             auto d = makeDevice (W9, "00-00-00-00-00-03", "");
             d.setProperty (DeviceInUpdateMode_RO, true, nullptr);
             d.setProperty (DeviceUpdateProgress_RO, 0, nullptr);
             return d;
         },
          "W9 127.0.0.1", " [In Update Mode]", 22, blue, Icon::status },
        { "update_complete", [] { return browserWith ({ { DeviceUpdateComplete_RO, true } }); }, "Rack Box", " [Update Complete]", 22, blue, Icon::status },
        { "update_failed", [] { return browserWith ({ { DeviceUpdateFailed_RO, true } }); }, "Rack Box", " [Update Failed]", 22, red, Icon::status },
        { "update_failed_offline", [] { return browserWith ({ { DeviceUpdateFailed_RO, true }, { Online_RO, false } }); }, "Rack Box", " [Update Failed]", 22, red, Icon::status },
        { "update_failed_back_in_update_mode", [] { return browserWith ({ { DeviceUpdateFailed_RO, true }, { DeviceUpdateProgress_RO, 0 } }); }, "Rack Box", " [Update Failed]", 110, red, Icon::status },
        { "update_failed_then_requested_again", [] { return browserWith ({ { DeviceUpdateFailed_RO, true }, { DeviceWantsUpdate_RO, true } }); }, "Rack Box", " [Pending Update]", 22, blue, Icon::status },
        { "offline_with_progress", [] { return browserWith ({ { Online_RO, false }, { DeviceUpdateProgress_RO, 30 } }); }, "Rack Box", " [Offline]", 22, blue, Icon::status },
        { "group", [] {
             juce::ValueTree g ("Studio A");
             g.setProperty (Property, "Location", nullptr);
             g.setProperty (Value, "Studio A", nullptr);
             return g;
         },
          "Studio A", "", 0, black, Icon::none },
        { "root", [] {
             juce::ValueTree r (Devices);
             r.setProperty (NodeDescription_RO, "Location", nullptr);
             r.setProperty (Property, "Location", nullptr);
             return r;
         },
          "Location", "", 0, black, Icon::none },
        { "unnamed_w9", [] {
             auto d = makeDevice (W9, "00-00-00-00-00-02", "x");
             d.removeProperty (DeviceName, nullptr);
             return d;
         },
          "W9", "", 22, black, Icon::online },
    };

    return cases;
}
}

//==============================================================================
TEST_F (DeviceViewTest, RowLabelSuffixTextPositionAndColourFollowTheNodeState)
{
    for (auto& c : rowCases())
    {
        SCOPED_TRACE (c.name);
        const auto node = c.makeNode();
        const auto look = Item::describeRow (node, (bool) node[DeviceUpdateProgress_RO]);

        EXPECT_EQ (look.label, c.label);
        EXPECT_EQ (look.suffix, c.suffix);
        EXPECT_EQ (look.textX, c.textX);
        EXPECT_EQ (look.textColour, c.colour);
        EXPECT_EQ (look.icon, c.icon);
    }
}

TEST_F (DeviceViewTest, RowsAreDrawnWhereAndInTheColourTheirStateSays)
{
    for (auto& c : rowCases())
    {
        SCOPED_TRACE (c.name);
        root.removeAllChildren (nullptr);
        const auto node = c.makeNode();
        root.appendChild (node, nullptr);
        show();

        auto* rowItem = item (node);
        ASSERT_NE (rowItem, nullptr);

        juce::Image image (juce::Image::ARGB, 420, Item::rowHeight, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::white);
            rowItem->paintItem (g, image.getWidth(), image.getHeight());
        }
        zvktest::savePng (image, juce::String ("row_") + c.name);

        // The text starts at its x position: search right of the icon or the progress box.
        const int searchFrom = c.textX == 110 ? 103 : (c.textX == 22 ? 21 : 0);
        const auto textColumn = zvktest::firstColumnWith (image, c.colour, { searchFrom, 0, 420 - searchFrom, Item::rowHeight });
        EXPECT_GE (textColumn, c.textX);
        EXPECT_LE (textColumn, c.textX + 5);

        const juce::Rectangle<int> iconArea { 2, 4, 18, 13 };

        switch (c.icon)
        {
            case Icon::status: EXPECT_GE (zvktest::firstColumnWith (image, c.colour, iconArea, 40), 0); break;
            case Icon::online: EXPECT_GE (zvktest::firstColumnWith (image, cogGrey, iconArea, 20), 0); break;
            case Icon::open: EXPECT_GE (zvktest::firstColumnWith (image, red, iconArea, 20), 0); break;
            case Icon::none: break;
        }

        if (c.textX == 110)
        {
            // The progress box: a grey frame round a pale track, p x 80 / 100 pixels of it in
            // translucent green, so that even 0 % reads as a bar on the white tree.
            const int filled = (int) node[DeviceUpdateProgress_RO] * 80 / 100;
            const juce::Colour greenOnTrack { 0xffb3d3b3 }, track { 0xffeeeeee }, frame { 0xff808080 };

            // Columns where the percentage's glyphs are (and their smoothed edges) are skipped.
            auto isGlyphColumn = [&] (int x) {
                for (int dx = -1; dx <= 1; ++dx)
                    if (zvktest::firstColumnWith (image, c.colour, { x + dx, 4, 1, 12 }, 150) >= 0)
                        return true;

                return false;
            };

            for (int x = 23; x < 101; ++x)
            {
                if (isGlyphColumn (x))
                    continue;

                EXPECT_TRUE (zvktest::isNear (image.getPixelAt (x, 4), x < 22 + filled ? greenOnTrack : track, 3))
                    << "x " << x << " " << image.getPixelAt (x, 4).toDisplayString (true);
            }

            for (int x = 22; x < 102; x += 8)
                EXPECT_TRUE (zvktest::isNear (image.getPixelAt (x, 3), frame, 3)) << "frame at x " << x;

            // The percentage is centred in the box in the text colour.
            const auto percentColumn = zvktest::firstColumnWith (image, c.colour, { 22, 0, 80, Item::rowHeight });
            EXPECT_GT (percentColumn, 40);
            EXPECT_LT (percentColumn, 62);
        }
    }
}

TEST_F (DeviceViewTest, ActiveAlarmsFollowTheNameInTheAlarmColourWhileTheDeviceAnswers)
{
    auto w9 = makeDevice (W9, "00-00-00-00-00-09", "Studio W9");
    w9.setProperty (DeviceAlarms_RO, "PSU 1 Fault", nullptr);

    auto look = Item::describeRow (w9, false);
    EXPECT_EQ (look.label + look.suffix, "Studio W9");
    EXPECT_EQ (look.alarms, " [PSU 1 Fault]");
    EXPECT_EQ (look.textColour, black);

    // Offline nothing is known about its alarms: the row says offline and no more.
    auto offline = w9.createCopy();
    offline.setProperty (Online_RO, false, nullptr);
    look = Item::describeRow (offline, false);
    EXPECT_EQ (look.suffix, " [Offline]");
    EXPECT_EQ (look.alarms, "");

    auto cleared = w9.createCopy();
    cleared.removeProperty (DeviceAlarms_RO, nullptr);
    EXPECT_EQ (Item::describeRow (cleared, false).alarms, "");

    // Drawn: the name in black, then the alarm in the look's fault red right after it.
    root.appendChild (w9, nullptr);
    show();
    auto* rowItem = item (w9);
    ASSERT_NE (rowItem, nullptr);

    juce::Image image (juce::Image::ARGB, 420, Item::rowHeight, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        rowItem->paintItem (g, image.getWidth(), image.getHeight());
    }
    zvktest::savePng (image, "row_w9_alarm");

    const auto nameColumn = zvktest::firstColumnWith (image, black, { 21, 0, 400, Item::rowHeight });
    const auto alarmColumn = zvktest::firstColumnWith (image, juce::Colour (0xffe70000), { 21, 0, 400, Item::rowHeight });
    EXPECT_GE (nameColumn, 22);
    EXPECT_GT (alarmColumn, nameColumn + 40);
}

namespace
{
/** Records what part of a component was asked to be drawn again. */
struct RepaintRecorder : public juce::CachedComponentImage
{
    juce::RectangleList<int> invalidated;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        invalidated.add ({ 0, 0, 100000, 100000 });
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        invalidated.add (area);
        return true;
    }
    void releaseResources() override {}
};
}

TEST_F (DeviceViewTest, AGroupRowCountsItsDevicesOfflineAndInAlarmAndKeepsTheCountsCurrent)
{
    // Studio A holds a rack group; both are closed, as a user would leave them.
    juce::ValueTree studio ("Studio A"), rack ("Rack 2");

    for (auto* g : { &studio, &rack })
    {
        g->setProperty (Property, "Location", nullptr);
        g->setProperty (Value, g->getType().toString(), nullptr);
    }

    root.appendChild (studio, nullptr);
    studio.appendChild (rack, nullptr);
    auto gone = add (Browser, "00-00-00-00-00-11", "Gone", studio);
    auto w9 = add (W9, "00-00-00-00-00-12", "Mix W9", rack);
    auto quiet = add (Browser, "00-00-00-00-00-13", "Quiet", rack);
    auto fine = add (Browser, "00-00-00-00-00-14", "Fine", root);

    gone.setProperty (Online_RO, false, nullptr);
    w9.setProperty (DeviceAlarms_RO, "PSU 1 Fault", nullptr);

    // What each row says, at each step: the row's own text and counts.
    auto rowText = [] (const juce::ValueTree& n) {
        const auto look = Item::describeRow (n, false);
        juce::StringArray counts;

        if (look.numOffline > 0)
            counts.add (Item::offlineText (look.numOffline));

        if (look.numInAlarm > 0)
            counts.add (Item::alarmText (look.numInAlarm));

        return look.label + look.suffix + (counts.isEmpty() ? juce::String() : " [" + counts.joinIntoString (", ") + "]");
    };

    // clang-format off
    const struct
    {
        const char* what;
        std::function<void()> change;
        const char* studioRow;
        const char* rackRow;
        const char* rootRow;
        bool studioRowRedrawn;   // the change was below Studio A
    } steps[] = {
        { "one offline in the group, one in alarm below it", [] {},                                           "Studio A [1 offline, 1 alarm]", "Rack 2 [1 alarm]",              "All [1 offline, 1 alarm]", false },
        { "a second device goes offline",        [&] { quiet.setProperty (Online_RO, false, nullptr); },       "Studio A [2 offline, 1 alarm]", "Rack 2 [1 offline, 1 alarm]",   "All [2 offline, 1 alarm]", true },
        { "an offline device has no known alarm", [&] { w9.setProperty (Online_RO, false, nullptr); },         "Studio A [3 offline]",          "Rack 2 [2 offline]",            "All [3 offline]", true },
        { "back online, still in alarm",         [&] { w9.setProperty (Online_RO, true, nullptr); },           "Studio A [2 offline, 1 alarm]", "Rack 2 [1 offline, 1 alarm]",   "All [2 offline, 1 alarm]", true },
        { "a second alarm elsewhere",            [&] { fine.setProperty (DeviceAlarms_RO, "VREF Fault", nullptr); }, "Studio A [2 offline, 1 alarm]", "Rack 2 [1 offline, 1 alarm]", "All [2 offline, 2 alarms]", false },
        { "the alarm clears",                    [&] { w9.removeProperty (DeviceAlarms_RO, nullptr); },        "Studio A [2 offline]",          "Rack 2 [1 offline]",            "All [2 offline, 1 alarm]", true },
        { "all back",                            [&] { gone.setProperty (Online_RO, true, nullptr); quiet.setProperty (Online_RO, true, nullptr); fine.removeProperty (DeviceAlarms_RO, nullptr); },
                                                                                                              "Studio A",                      "Rack 2",                        "All", true },
    };
    // clang-format on

    RemoteLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    show();
    item (rack)->setOpen (false);
    item (studio)->setOpen (false);
    settle();

    auto* studioItem = item (studio);
    ASSERT_NE (studioItem, nullptr);
    auto* studioRowComponent = tree().getItemComponent (studioItem);
    ASSERT_NE (studioRowComponent, nullptr);

    for (auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        auto recorder = std::make_unique<RepaintRecorder>();
        auto* recorded = recorder.get();
        studioRowComponent->setCachedComponentImage (recorder.release());
        recorded->invalidated.clear();   // what installing it asked

        step.change();

        // The closed group's row is drawn again at once, not at the next rebuild.
        EXPECT_EQ (! recorded->invalidated.isEmpty(), step.studioRowRedrawn);
        studioRowComponent->setCachedComponentImage (nullptr);

        EXPECT_EQ (rowText (studio), step.studioRow);
        EXPECT_EQ (rowText (rack), step.rackRow);
        EXPECT_EQ (rowText (root), step.rootRow);
    }

    // Drawn: the counts follow the group's name, the offline count in the offline rows' red,
    // the alarm count in the alarm colour (bold); a row with nothing to count has neither.
    gone.setProperty (Online_RO, false, nullptr);
    quiet.setProperty (Online_RO, false, nullptr);
    w9.setProperty (DeviceAlarms_RO, "PSU 1 Fault", nullptr);
    settle();

    juce::Image image (juce::Image::ARGB, 420, Item::rowHeight, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        studioItem->paintItem (g, image.getWidth(), image.getHeight());
    }
    zvktest::savePng (image, "row_group_counts");

    const auto labelColumn = zvktest::firstColumnWith (image, black, { 0, 0, 420, Item::rowHeight });
    const auto offlineColumn = zvktest::firstColumnWith (image, red, { 0, 0, 420, Item::rowHeight }, 40);
    const auto alarmColumn = zvktest::firstColumnWith (image, juce::Colour (0xffe70000), { offlineColumn + 60, 0, 420 - offlineColumn - 60, Item::rowHeight }, 12);
    EXPECT_GE (labelColumn, 0);
    EXPECT_GT (offlineColumn, labelColumn + 50);
    EXPECT_GT (alarmColumn, offlineColumn + 40);

    juce::Image quietRow (juce::Image::ARGB, 420, Item::rowHeight, true);
    {
        juce::Graphics g (quietRow);
        g.fillAll (juce::Colours::white);
        item (fine)->paintItem (g, quietRow.getWidth(), quietRow.getHeight());
    }
    EXPECT_LT (zvktest::firstColumnWith (quietRow, red, { 0, 0, 420, Item::rowHeight }, 40), 0);

    // The whole view, for a person to look at.
    zvktest::savePng (view->createComponentSnapshot (view->getLocalBounds()), "device_view_group_counts");
    EXPECT_TRUE (studioItem->getTooltip().contains ("2 devices in this group offline")) << studioItem->getTooltip();

    view.reset();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST_F (DeviceViewTest, SelectedRowIsWashedInTheSelectionColour)
{
    auto node = add (Browser, "00-00-00-00-00-01", "Rack Box");
    show();
    select ({ node });

    juce::Image image (juce::Image::ARGB, 300, Item::rowHeight, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        item (node)->paintItem (g, image.getWidth(), image.getHeight());
    }

    EXPECT_TRUE (zvktest::isNear (image.getPixelAt (290, 1), juce::Colours::white.overlaidWith (juce::Colour (0x191a5480)), 2));
}

TEST_F (DeviceViewTest, TheWholeViewDrawsGroupsRowsAndProperties)
{
    juce::ValueTree group ("Studio A");
    group.setProperty (Property, "Location", nullptr);
    group.setProperty (Value, "Studio A", nullptr);
    root.appendChild (group, nullptr);

    add (Browser, "00-00-00-00-00-01", "Reachable", group);
    add (W9, "00-00-00-00-00-02", "Editor Open", group).setProperty (DeviceOpen_RO, true, nullptr);
    add (Browser, "00-00-00-00-00-03", "Updating", group).setProperty (DeviceUpdateProgress_RO, 45, nullptr);

    auto na = juce::ValueTree ("N/A");
    na.setProperty (Property, "Location", nullptr);
    na.setProperty (Value, "N/A", nullptr);
    root.appendChild (na, nullptr);
    add (Browser, "00-00-00-00-00-04", "Gone", na).setProperty (Online_RO, false, nullptr);
    add (Browser, "00-00-00-00-00-05", "Waiting", na).setProperty (DeviceWantsUpdate_RO, true, nullptr);

    root.getChild (0).getChild (2).setProperty (DeviceUpdateSection_RO, "Copying Flash", nullptr);

    // Drawn as the program draws it, with its own look and feel installed.
    RemoteLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    show();
    select ({ root.getChild (0).getChild (0) });

    auto snapshot = view->createComponentSnapshot (view->getLocalBounds());
    zvktest::savePng (snapshot, "device_view");

    EXPECT_EQ (tree().getNumRowsInTree(), 8);
    EXPECT_GT (rows().size(), 0);

    view.reset();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

//==============================================================================
TEST_F (DeviceViewTest, EditorLaysOutTreeBarAndPropertiesAndKeepsItsRoot)
{
    add (Browser, "00-00-00-00-00-01", "One");
    show();

    auto& editor = view->getEditor();
    EXPECT_EQ (editor.getBounds(), view->getLocalBounds());

    auto& panel = editor.getPropertyEditor();
    EXPECT_EQ (editor.getSearchBox().getBounds(), juce::Rectangle<int> (2, 1, 596, 22));   // the search box above the rows
    EXPECT_EQ (tree().getY(), DeviceView::Editor::searchBoxHeight);
    EXPECT_EQ (tree().getWidth(), 600);
    EXPECT_GT (tree().getHeight(), panel.getHeight());
    EXPECT_EQ (panel.getBottom(), 400);
    EXPECT_EQ (panel.getY() - tree().getBottom(), 5);

    auto* before = rootItem();
    editor.setRoot (root);
    EXPECT_EQ (rootItem(), before);
    EXPECT_EQ (tree().getRootItem(), before);

    editor.setRoot ({});
    EXPECT_EQ (tree().getRootItem(), nullptr);
}

TEST_F (DeviceViewTest, TheWholeTreeStartsOpenWithOneRowPerNode)
{
    juce::ValueTree group ("Rack 1");
    group.setProperty (Property, "Location", nullptr);
    root.appendChild (group, nullptr);
    add (Browser, "00-00-00-00-00-01", "One", group);
    add (Browser, "00-00-00-00-00-02", "Two");
    show();

    EXPECT_EQ (tree().getNumRowsInTree(), 4);
    EXPECT_EQ (rootItem()->getUniqueName(), "0");
    EXPECT_EQ (item (root.getChild (1))->getUniqueName(), "1");
    EXPECT_TRUE (item (group)->mightContainSubItems());
    EXPECT_FALSE (item (group.getChild (0))->mightContainSubItems());

    // Only device rows get the mouse trap over their icon square.
    EXPECT_EQ (item (group)->createItemComponent(), nullptr);
    auto trap = item (group.getChild (0))->createItemComponent();
    ASSERT_NE (trap, nullptr);
    trap->setSize (500, 20);
    EXPECT_TRUE (trap->hitTest (19, 10));
    EXPECT_FALSE (trap->hitTest (20, 10));
}

//==============================================================================
TEST_F (DeviceViewTest, DoubleClickAndIconPressToggleTheEditorOfReachableDevicesOnly)
{
    auto reachable = add (Browser, "00-00-00-00-00-01", "One");
    auto busy = add (Browser, "00-00-00-00-00-02", "Busy");
    busy.setProperty (DeviceUpdateProgress_RO, 45, nullptr);
    auto offline = add (Browser, "00-00-00-00-00-03", "Gone");
    offline.setProperty (Online_RO, false, nullptr);
    show();

    auto event = zvktest::mouseEventOn (tree(), juce::ModifierKeys::leftButtonModifier, 2);

    item (reachable)->itemDoubleClicked (event);
    EXPECT_TRUE ((bool) reachable[DeviceOpen_RO]);
    item (reachable)->mouseDown (event);   // the second press of a double click: nothing
    EXPECT_TRUE ((bool) reachable[DeviceOpen_RO]);
    item (reachable)->mouseDown (zvktest::mouseEventOn (tree(), juce::ModifierKeys::leftButtonModifier, 1));
    EXPECT_FALSE ((bool) reachable[DeviceOpen_RO]);

    for (auto node : { busy, offline })
    {
        item (node)->itemDoubleClicked (event);
        item (node)->mouseDown (zvktest::mouseEventOn (tree(), juce::ModifierKeys::leftButtonModifier, 1));
        EXPECT_FALSE ((bool) node[DeviceOpen_RO]);
    }

    // A busy row can still be selected.
    select ({ busy });
    EXPECT_TRUE (item (busy)->isSelected());
    EXPECT_TRUE ((bool) busy[NodeSelected_RO]);
}

TEST_F (DeviceViewTest, RealClicksSelectRowsAndTheIconSquareTogglesTheEditor)
{
    auto one = add (Browser, "00-00-00-00-00-01", "One");
    auto two = add (Browser, "00-00-00-00-00-02", "Two");
    show();

    view->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    view->setVisible (true);
    settle();
    auto* peer = view->getPeer();
    ASSERT_NE (peer, nullptr);

    auto press = [&] (const juce::ValueTree& node, int xInRow, juce::ModifierKeys mods) {
        const auto row = item (node)->getItemPosition (true);
        const auto p = view->getLocalPoint (&tree(), juce::Point<int> (row.getX() + xInRow, row.getCentreY())).toFloat();
        const auto t = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods, 0.0f, 0.0f, t);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, juce::ModifierKeys(), 0.0f, 0.0f, t + 10);
        settle();
        zvktest::pumpFor (450);   // beyond the double-click time
    };

    press (two, 100, juce::ModifierKeys::leftButtonModifier);
    EXPECT_TRUE (item (two)->isSelected());
    EXPECT_FALSE ((bool) two[DeviceOpen_RO]);

    press (one, 8, juce::ModifierKeys::leftButtonModifier);
    EXPECT_TRUE ((bool) one[DeviceOpen_RO]);
    EXPECT_TRUE (item (two)->isSelected());   // the icon square does not select

    press (one, 100, juce::ModifierKeys::rightButtonModifier);
    ASSERT_EQ (menus.shown.size(), 1u);
    EXPECT_EQ (menus.shown[0].items.joinIntoString ("|"), "1:Update Firmware|2:Load Configuration|3:Save Configuration");

    view->removeFromDesktop();
}

//==============================================================================
TEST_F (DeviceViewTest, ContextMenuOffersWhatTheSelectionAllows)
{
    auto b1 = add (Browser, "00-00-00-00-00-01", "B1");
    auto b2 = add (Browser, "00-00-00-00-00-02", "B2");
    auto w9 = add (W9, "00-00-00-00-00-03", "W");
    auto busy = add (Browser, "00-00-00-00-00-04", "Busy");
    busy.setProperty (DeviceUpdateProgress_RO, 45, nullptr);
    auto offline = add (Browser, "00-00-00-00-00-05", "Gone");
    offline.setProperty (Online_RO, false, nullptr);
    auto zero = add (W9, "00-00-00-00-00-06", "Update Mode");
    zero.setProperty (DeviceUpdateProgress_RO, 0, nullptr);
    show();

    struct Case
    {
        const char* name;
        std::vector<juce::ValueTree> selection;
        juce::ValueTree clicked;
        juce::ModifierKeys button;
        const char* menu;   // nullptr: no menu at all
    };

    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier), left (juce::ModifierKeys::leftButtonModifier);

    // clang-format off
    const Case cases[] = {
        { "one browser",       { b1 },     b1, right, "1:Update Firmware|2:Load Configuration|3:Save Configuration" },
        { "two browsers",      { b1, b2 }, b1, right, "1:Update Firmware|2:Load Configuration" },
        { "one w9",            { w9 },     w9, right, "1:Update Firmware" },
        { "mixed types",       { b1, w9 }, b1, right, nullptr },
        { "busy",              { busy },   busy, right, nullptr },
        { "offline",           { offline }, offline, right, "5:Remove From List" },
        { "left button",       { b1 },     b1, left, nullptr },
        { "update mode",       { zero },   zero, right, nullptr },
        { "nothing selected",  {},         b1, right, nullptr },
    };
    // clang-format on

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        tree().clearSelectedItems();

        for (auto& n : c.selection)
            item (n)->setSelected (true, false);

        menus.shown.clear();
        item (c.clicked)->itemClicked (zvktest::mouseEventOn (tree(), c.button));

        if (c.menu == nullptr)
        {
            EXPECT_TRUE (menus.shown.empty());
        }
        else
        {
            ASSERT_EQ (menus.shown.size(), 1u);
            EXPECT_EQ (menus.shown[0].items.joinIntoString ("|"), c.menu);
            EXPECT_EQ (menus.shown[0].minimumWidth, 130);
        }
    }

    EXPECT_TRUE (dialogs.shown.empty());
}

TEST_F (DeviceViewTest, ConfirmedFirmwareUpdateIsRequestedOnEverySelectedDevice)
{
    auto b1 = add (Browser, "00-00-00-00-00-01", "B1");
    auto b2 = add (Browser, "00-00-00-00-00-02", "B2");
    auto b3 = add (Browser, "00-00-00-00-00-03", "B3");
    show();
    select ({ b1, b3 });

    menus.choices = { 1 };
    dialogs.twoButtonAnswers = { true };
    rightClick (b1);
    settle();

    ASSERT_EQ (dialogs.count ("question"), 1);
    EXPECT_EQ (dialogs.shown[0].title, "ZVK Remote");
    EXPECT_EQ (dialogs.shown[0].message, "Are you sure ?");
    EXPECT_EQ (dialogs.shown[0].buttons.joinIntoString ("|"), "OK|Cancel");

    EXPECT_TRUE ((bool) b1[DeviceWantsUpdate_RO]);
    EXPECT_TRUE ((bool) b3[DeviceWantsUpdate_RO]);
    EXPECT_FALSE (b2.hasProperty (DeviceWantsUpdate_RO));
}

TEST_F (DeviceViewTest, FirmwareQuestionForW9sNamesThemAndSaysTheAudioStopsNow)
{
    auto w1 = add (W9, "00-00-00-00-00-01", "Studio A");
    w1.setProperty (IPAddress, "10.238.0.12", nullptr);
    auto w2 = add (W9, "00-00-00-00-00-02", "Studio B");
    w2.setProperty (IPAddress, "10.238.0.13", nullptr);
    show();

    struct Case
    {
        const char* name;
        std::vector<juce::ValueTree> selection;
        std::vector<const char*> named, notNamed;
    };

    const Case cases[] = {
        { "one", { w1 }, { "Studio A (10.238.0.12)" }, { "Studio B" } },
        { "two", { w1, w2 }, { "Studio A (10.238.0.12)", "Studio B (10.238.0.13)" }, {} },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        dialogs.shown.clear();
        tree().clearSelectedItems();

        for (auto& n : c.selection)
            item (n)->setSelected (true, false);

        menus.choices = { 1 };
        dialogs.twoButtonAnswers = { false };
        rightClick (c.selection.front());
        settle();

        ASSERT_EQ (dialogs.count ("question"), 1);
        const auto message = dialogs.shown[0].message;
        const auto lines = juce::StringArray::fromLines (message);

        EXPECT_EQ (lines[0], "Are you sure ?") << message;
        EXPECT_TRUE (message.contains ("update mode now")) << message;
        EXPECT_TRUE (message.contains ("no audio until the update ends or is cancelled")) << message;

        for (auto* text : c.named)
            EXPECT_TRUE (lines.contains (juce::String ("  ") + text)) << message;

        for (auto* text : c.notNamed)
            EXPECT_FALSE (message.contains (text)) << message;

        // Cancelled: nothing asked of any device.
        EXPECT_FALSE (w1.hasProperty (DeviceWantsUpdate_RO));
        EXPECT_FALSE (w2.hasProperty (DeviceWantsUpdate_RO));
    }
}

TEST_F (DeviceViewTest, FailedUpdateMarkIsClearedFromTheMenuAndUpdateIsOfferedOnceOnline)
{
    auto w9 = add (W9, "00-00-00-00-00-01", "Failed W9");
    w9.setProperty (DeviceUpdateFailed_RO, true, nullptr);
    w9.setProperty (Online_RO, false, nullptr);
    auto plain = add (W9, "00-00-00-00-00-02", "Gone W9");
    plain.setProperty (Online_RO, false, nullptr);
    show();

    // Offline: the mark can go, an update cannot be asked for (the device can be taken off the list).
    select ({ w9 });
    rightClick (w9);
    ASSERT_EQ (menus.shown.size(), 1u);
    EXPECT_EQ (menus.shown[0].items.joinIntoString ("|"), "4:Clear Update Failed Mark|5:Remove From List");

    // An offline device without the mark is only offered to be taken off the list.
    menus.shown.clear();
    select ({ plain });
    rightClick (plain);
    ASSERT_EQ (menus.shown.size(), 1u);
    EXPECT_EQ (menus.shown[0].items.joinIntoString ("|"), "5:Remove From List");

    // Back online, still marked: both.
    menus.shown.clear();
    w9.setProperty (Online_RO, true, nullptr);
    settle();
    select ({ w9 });
    rightClick (w9);
    ASSERT_EQ (menus.shown.size(), 1u);
    EXPECT_EQ (menus.shown[0].items.joinIntoString ("|"), "1:Update Firmware|4:Clear Update Failed Mark");

    // Clearing asks nothing and removes only the mark.
    menus.choices = { 4 };
    rightClick (w9);
    settle();
    EXPECT_FALSE (w9.hasProperty (DeviceUpdateFailed_RO));
    EXPECT_FALSE (w9.hasProperty (DeviceWantsUpdate_RO));
    EXPECT_TRUE (dialogs.shown.empty());
    EXPECT_EQ (item (w9)->describeRow (w9, false).suffix, juce::String());

    menus.shown.clear();
    rightClick (w9);
    ASSERT_EQ (menus.shown.size(), 1u);
    EXPECT_EQ (menus.shown[0].items.joinIntoString ("|"), "1:Update Firmware");
}

TEST_F (DeviceViewTest, ConfirmedConfigurationLoadQueuesTheBrowsersAndAsksForTheBatch)
{
    auto b1 = add (Browser, "00-00-00-00-00-01", "B1");
    auto b2 = add (Browser, "00-00-00-00-00-02", "B2");
    show();
    select ({ b1, b2 });

    menus.choices = { 2 };
    dialogs.twoButtonAnswers = { true };
    rightClick (b2);
    settle();

    EXPECT_TRUE ((bool) b1[DeviceWantsLoadConfig_RO]);
    EXPECT_TRUE ((bool) b2[DeviceWantsLoadConfig_RO]);
    EXPECT_TRUE ((bool) root[DeviceLoadConfigs_RO]);
}

TEST_F (DeviceViewTest, CancelledOrDismissedMenuChangesNothingAndSaveNeedsNoConfirmation)
{
    auto b1 = add (Browser, "00-00-00-00-00-01", "B1");
    show();
    select ({ b1 });
    const auto before = b1.createCopy();
    const auto rootBefore = root.createCopy();

    for (int choice : { 1, 2, 0 })
    {
        menus.choices = { choice };
        dialogs.twoButtonAnswers = { false };
        rightClick (b1);
        settle();
    }

    EXPECT_EQ (dialogs.count ("question"), 2);
    EXPECT_TRUE (b1.isEquivalentTo (before));
    EXPECT_FALSE (root.hasProperty (DeviceLoadConfigs_RO));

    menus.choices = { 3 };
    rightClick (b1);
    EXPECT_TRUE ((bool) b1[DeviceSaveConfig_RO]);
    EXPECT_EQ (dialogs.count ("question"), 2);
}

//==============================================================================
TEST_F (DeviceViewTest, SelectionSurvivesARebuildOfTheRows)
{
    auto b1 = add (Browser, "00-00-00-00-00-01", "B1");
    auto b2 = add (Browser, "00-00-00-00-00-02", "B2");
    show();
    select ({ b2 });
    juce::WeakReference<Item> oldItem (item (b2));

    add (Browser, "00-00-00-00-00-03", "B3");
    settle();

    EXPECT_EQ (oldItem.get(), nullptr);   // the rows were made anew
    EXPECT_TRUE (item (b2)->isSelected());
    EXPECT_FALSE (item (b1)->isSelected());
    EXPECT_EQ (tree().getNumRowsInTree(), 4);
    EXPECT_NE (textRow ("Device Name"), nullptr);
    EXPECT_EQ (textRow ("Device Name")->getText(), "B2");
}

TEST_F (DeviceViewTest, RegistryRebuildKeepsTheSelectedDeviceSelected)
{
    zvktest::ScopedConfigFolder config;
    DeviceTree registry (dialogs);
    DeviceDisplay deviceDisplay (registry, dialogs);

    for (auto* mac : { "00-00-00-00-00-01", "00-00-00-00-00-02" })
    {
        auto d = makeDevice (Browser, mac, mac);
        registry.getRegistryTree().appendChild (d, nullptr);
    }

    deviceDisplay.rebuildDisplayTree();
    root = deviceDisplay.getDisplayTree();
    show();

    select ({ deviceDisplay.findDisplayNode ("00-00-00-00-00-02") });
    deviceDisplay.rebuildDisplayTree();
    settle();

    auto node = deviceDisplay.findDisplayNode ("00-00-00-00-00-02");
    ASSERT_NE (item (node), nullptr);
    EXPECT_TRUE (item (node)->isSelected());
    view.reset();
}

//==============================================================================
TEST_F (DeviceViewTest, OneSelectedDeviceShowsItsUserPropertiesEditableFirst)
{
    auto b1 = add (Browser, "00-00-00-00-00-01", "B1");
    b1.setProperty ("Muted", true, nullptr);
    show();
    select ({ b1 });

    EXPECT_EQ (rowNames(), "Device Name|Location|Device Model(off)|Firmware Version(off)|IP Address(off)|Mac Address(off)|Muted(off)");
    EXPECT_EQ (DeviceView::PropertyEditor::orderedNames (b1).size(), 7);

    auto r = rows();
    EXPECT_NE (dynamic_cast<juce::BooleanPropertyComponent*> (r.getLast()), nullptr);

    for (auto* row : r)
        EXPECT_EQ (row->getPreferredHeight(), 24);

    // Editing a row writes the node, and a change of the node shows in the row.
    textRow ("Device Name")->setText ("Renamed");
    EXPECT_EQ (b1[DeviceName].toString(), "Renamed");
    b1.setProperty ("Location", "Rack 7", nullptr);
    EXPECT_EQ (textRow ("Location")->getText(), "Rack 7");
}

TEST_F (DeviceViewTest, GroupsAndRootShowTheirGroupingGreyedOut)
{
    juce::ValueTree group ("Rack 1");
    group.setProperty (Property, "Location", nullptr);
    group.setProperty (Value, "Rack 1", nullptr);
    root.appendChild (group, nullptr);
    add (Browser, "00-00-00-00-00-01", "B1", group);
    show();

    select ({ group });
    EXPECT_EQ (rowNames(), "Property(off)|Value(off)");
}

TEST_F (DeviceViewTest, MergedEditReachesEverySelectedDeviceWhileDifferingRowsStayAlone)
{
    auto b1 = add (Browser, "00-00-00-00-00-01", "First");
    auto b2 = add (Browser, "00-00-00-00-00-02", "Second");
    auto b3 = add (Browser, "00-00-00-00-00-03", "Third");
    b2.setProperty ("Location", "Rack 2", nullptr);
    show();
    select ({ b1, b2 });

    // Only editable names, "------" where the devices disagree.
    EXPECT_EQ (rowNames(), "Device Name|Location");
    EXPECT_EQ (textRow ("Device Name")->getText(), "------");
    EXPECT_EQ (textRow ("Location")->getText(), "------");

    textRow ("Device Name")->setText ("Both");

    EXPECT_EQ (b1[DeviceName].toString(), "Both");
    EXPECT_EQ (b2[DeviceName].toString(), "Both");
    EXPECT_EQ (b3[DeviceName].toString(), "Third");
    EXPECT_EQ (b1["Location"].toString(), "Rack 1");
    EXPECT_EQ (b2["Location"].toString(), "Rack 2");

    // Agreeing values are shown as they are.
    select ({ b1, b3 });
    EXPECT_EQ (textRow ("Location")->getText(), "Rack 1");
}

TEST_F (DeviceViewTest, DevicesOfDifferentKindsShowAnEmptyPanel)
{
    auto b1 = add (Browser, "00-00-00-00-00-01", "B1");
    auto w9 = add (W9, "00-00-00-00-00-02", "W");
    show();

    select ({ b1 });
    EXPECT_FALSE (rows().isEmpty());

    select ({ b1, w9 });
    EXPECT_TRUE (rows().isEmpty());

    select ({});
    EXPECT_TRUE (rows().isEmpty());
}

//==============================================================================
TEST (JuceMenuPresenterTest, ADismissedMenuAnswersZero)
{
    JuceMenuPresenter presenter;
    juce::PopupMenu menu;
    menu.addItem (1, "Update Firmware");

    int answer = -1;
    presenter.showMenu (menu, 130, [&answer] (int choice) { answer = choice; });
    zvktest::pumpFor (50);
    juce::PopupMenu::dismissAllActiveMenus();

    EXPECT_TRUE (zvktest::pumpUntil ([&answer] { return answer != -1; }, 2000));
    EXPECT_EQ (answer, 0);
}

//==============================================================================
namespace
{
/** What the registry's rebuild does to the display tree: every node replaced by a fresh
    copy, the selection carried over in NodeSelected_RO.
*/
void rebuildDisplayTree (juce::ValueTree& root)
{
    juce::Array<juce::ValueTree> copies;

    for (const auto& child : root)
        copies.add (child.createCopy());

    root.removeAllChildren (nullptr);

    for (auto& copy : copies)
        root.appendChild (copy, nullptr);
}

/** The requests written on the display tree the registry holds now, by MAC text's last byte. */
juce::String requestsOn (const juce::ValueTree& root)
{
    juce::StringArray found;

    for (const auto& child : root)
    {
        juce::String flags;
        flags << ((bool) child[DeviceWantsUpdate_RO] ? "U" : "")
              << ((bool) child[DeviceWantsLoadConfig_RO] ? "L" : "")
              << ((bool) child[DeviceSaveConfig_RO] ? "S" : "");

        if (flags.isNotEmpty())
            found.add (child[MacAddress].toString().getLastCharacters (2) + ":" + flags);
    }

    if ((bool) root[DeviceLoadConfigs_RO])
        found.add ("root:L");

    return found.joinIntoString ("|");
}
}

TEST_F (DeviceViewTest, MenuAnswersArrivingAfterARebuildReachTheChosenDevices)
{
    enum class Held
    {
        menu,
        box
    };

    struct Case
    {
        const char* name;
        int choice;
        Held held;
        std::function<void (DeviceViewTest&)> meanwhile;
        const char* requests;
    };

    auto rebuildOnly = [] (DeviceViewTest& t) { rebuildDisplayTree (t.root); };
    auto rebuildRows = [] (DeviceViewTest& t) { rebuildDisplayTree (t.root); t.rootItem()->handleUpdateNowIfNeeded(); };
    auto rebuildAll = [] (DeviceViewTest& t) { rebuildDisplayTree (t.root); settle(); };

    // clang-format off
    const Case cases[] = {
        { "update, box answered before the rows follow", 1, Held::box, rebuildOnly, "01:U|03:U" },
        { "update, box answered before the selection returns", 1, Held::box, rebuildRows, "01:U|03:U" },
        { "update, box answered after everything settled", 1, Held::box, rebuildAll, "01:U|03:U" },
        { "update, menu answered before the rows follow", 1, Held::menu, rebuildOnly, "01:U|03:U" },
        { "load, box answered before the rows follow", 2, Held::box, rebuildOnly, "01:L|03:L|root:L" },
        { "load, menu answered after everything settled", 2, Held::menu, rebuildAll, "01:L|03:L|root:L" },
        { "save, menu answered before the rows follow", 3, Held::menu, rebuildOnly, "01:S" },
        { "save, menu answered after everything settled", 3, Held::menu, rebuildAll, "01:S" },
        { "update, the selection changed meanwhile", 1, Held::box,
          [] (DeviceViewTest& t) { rebuildDisplayTree (t.root); settle(); t.select ({ t.root.getChild (1) }); }, "01:U|03:U" },
        { "update, a chosen device left meanwhile", 1, Held::box,
          [] (DeviceViewTest& t) { t.root.removeChild (2, nullptr); rebuildDisplayTree (t.root); }, "01:U" },
        { "load, every chosen device left meanwhile", 2, Held::box,
          [] (DeviceViewTest& t) { t.root.removeChild (2, nullptr); t.root.removeChild (0, nullptr); }, "" },
        { "update, the view went away meanwhile", 1, Held::box,
          [] (DeviceViewTest& t) { t.view.reset(); rebuildDisplayTree (t.root); }, "" },
    };
    // clang-format on

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        root.removeAllChildren (nullptr);
        root.removeProperty (DeviceLoadConfigs_RO, nullptr);
        auto b1 = add (Browser, "00-00-00-00-00-01", "B1");
        add (Browser, "00-00-00-00-00-02", "B2");
        auto b3 = add (Browser, "00-00-00-00-00-03", "B3");
        show();

        if (c.choice == 3)
            select ({ b1 });
        else
            select ({ b1, b3 });

        menus.hold = c.held == Held::menu;
        dialogs.hold = c.held == Held::box;
        menus.choices = { c.choice };
        dialogs.twoButtonAnswers = { true };
        rightClick (b1);

        ASSERT_EQ (c.held == Held::menu, (bool) menus.held);
        ASSERT_EQ (c.held == Held::box, (bool) dialogs.held);

        c.meanwhile (*this);

        if (c.held == Held::menu)
            menus.answerHeld (c.choice);
        else
            dialogs.answerHeld (true);

        settle();
        EXPECT_EQ (requestsOn (root), juce::String (c.requests));

        menus.hold = dialogs.hold = false;
    }
}

//==============================================================================
TEST_F (DeviceViewTest, EachRowIsBuiltOnceWhateverItsDepth)
{
    for (int groupLevels = 0; groupLevels <= 3; ++groupLevels)
    {
        SCOPED_TRACE ("group levels " + juce::String (groupLevels));
        root.removeAllChildren (nullptr);

        // Nested groups as three sort terms make them, two devices at the bottom.
        auto parent = root;

        for (int level = 0; level < groupLevels; ++level)
        {
            juce::ValueTree group { juce::Identifier ("Level " + juce::String (level)) };
            group.setProperty (Property, "Location", nullptr);
            group.setProperty (Value, "Level " + juce::String (level), nullptr);
            parent.appendChild (group, nullptr);
            parent = group;
        }

        add (Browser, "00-00-00-00-00-01", "One", parent);
        add (Browser, "00-00-00-00-00-02", "Two", parent);
        const int rowsBelowRoot = groupLevels + 2;

        const auto beforeShow = Item::getNumItemsBuilt();
        show();
        EXPECT_EQ (Item::getNumItemsBuilt() - beforeShow, rowsBelowRoot + 1);
        EXPECT_EQ (tree().getNumRowsInTree(), rowsBelowRoot + 1);

        // A rebuild makes every row below the root anew, once.
        const auto beforeRebuild = Item::getNumItemsBuilt();
        add (Browser, "00-00-00-00-00-03", "Three", parent);
        settle();
        EXPECT_EQ (Item::getNumItemsBuilt() - beforeRebuild, rowsBelowRoot + 1);
        EXPECT_EQ (tree().getNumRowsInTree(), rowsBelowRoot + 2);

        juce::TreeViewItem* deepest = item (parent.getChild (2));
        ASSERT_NE (deepest, nullptr);
        int depth = 0;

        for (auto* i = deepest; i->getParentItem() != nullptr; i = i->getParentItem())
            ++depth;

        EXPECT_EQ (depth, groupLevels + 1);

        // Drawn: one line of text per node, and nothing below the last one.
        juce::Image snapshot (juce::Image::ARGB, tree().getWidth(), tree().getHeight(), true);
        {
            juce::Graphics g (snapshot);
            g.fillAll (juce::Colours::white);
            g.drawImageAt (tree().createComponentSnapshot (tree().getLocalBounds()), 0, 0);
        }
        zvktest::savePng (snapshot, "device_view_depth_" + juce::String (groupLevels));
        const int rows = tree().getNumRowsInTree();

        for (int row = 0; row <= rows; ++row)
        {
            const juce::Rectangle<int> band { 0, row * Item::rowHeight + 2, 560, Item::rowHeight - 4 };
            const bool hasText = zvktest::firstColumnWith (snapshot, juce::Colours::black, band, 40) >= 0;
            EXPECT_EQ (hasText, row < rows) << "row " << row;
        }
    }
}

TEST_F (DeviceViewTest, RemoveFromListIsOfferedForDevicesAwayAndAskedFirstWithKeepAsTheDefault)
{
    auto away1 = add (Browser, "00-00-00-00-00-01", "Rack Left");
    auto away2 = add (W9, "00-00-00-00-00-02", "Studio A");
    auto online = add (Browser, "00-00-00-00-00-03", "Rack Right");
    away1.setProperty (Online_RO, false, nullptr);
    away2.setProperty (Online_RO, false, nullptr);
    show();

    juce::StringArray removed;
    view->getEditor().onRemoveFromList = [&removed] (const juce::StringArray& macs) { removed.addArray (macs); };

    // With an online device among the selection it is not offered.
    select ({ away1, online });
    menus.shown.clear();
    rightClick (away1);
    EXPECT_TRUE (menus.shown.empty());

    // Both away: offered, asked, and "Keep" (what Return and Escape give) keeps them.
    select ({ away1, away2 });
    menus.choices = { 5 };
    dialogs.twoButtonAnswers = { false };
    rightClick (away2);
    settle();
    ASSERT_EQ (dialogs.count ("question"), 1);
    EXPECT_EQ (dialogs.shown.back().message, "Remove 2 devices (Rack Left, Studio A) from the list? A device that answers later is found again.");
    EXPECT_EQ (dialogs.shown.back().buttons, juce::StringArray ({ "Remove", "Keep" }));
    EXPECT_TRUE (removed.isEmpty());

    menus.choices = { 5 };
    dialogs.twoButtonAnswers = { true };
    rightClick (away2);
    settle();
    EXPECT_EQ (removed, juce::StringArray ({ "00-00-00-00-00-01", "00-00-00-00-00-02" }));
}
