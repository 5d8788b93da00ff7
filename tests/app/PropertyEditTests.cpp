#include "app/MainContentTestFixture.h"
#include "registry/DevicePropertyEdits.h"
#include "view/DeviceViewEditor.h"
#include "view/DeviceViewItem.h"
#include "view/DeviceViewPropertyEditor.h"
#include "view/ViewTestHelpers.h"

using namespace DeviceIds;
using zvktest::MainContentTest;

namespace
{
struct PropertyEditTest : public MainContentTest
{
    DeviceView::Editor& view() { return content->getDeviceView().getEditor(); }

    void select (const juce::String& mac)
    {
        zvktest::pumpFor (30);   // the rows follow a rebuild of the display tree a moment later
        auto* item = zvktest::findItem (view().getRootItem(), displayNode (mac));
        ASSERT_NE (item, nullptr);
        view().getTreeView().clearSelectedItems();
        item->setSelected (true, true);
        zvktest::pumpFor (30);
    }

    juce::TextPropertyComponent* nameRow()
    {
        for (auto* r : zvktest::propertyRows (view().getPropertyEditor()))
            if (r->getName() == "Device Name")
                return dynamic_cast<juce::TextPropertyComponent*> (r);

        return nullptr;
    }

    /** Types a name into the panel's row as the user does: open the editor, type, Return. */
    void typeName (const juce::String& text)
    {
        auto* row = nameRow();
        ASSERT_NE (row, nullptr);
        auto* label = dynamic_cast<juce::Label*> (row->getChildComponent (0));
        ASSERT_NE (label, nullptr);
        label->showEditor();
        auto* editor = label->getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->setText (text, false);
        label->hideEditor (false);

        // The writes run on the registry's workers; what the panel shows follows their outcome.
        EXPECT_TRUE (zvktest::pumpUntil ([&] { return registry().getPropertyEdits().getNumWritesInHand() == 0; }, 5000));
        zvktest::pumpFor (30);
    }

    juce::String rowLabel (const juce::String& mac)
    {
        return DeviceView::Item::describeRow (displayNode (mac), false).label;
    }
};
}

//==============================================================================
TEST_F (PropertyEditTest, ARefusedOrFailedNameShowsTheStoredNameAgainInPanelAndTreeAndSaysWhy)
{
    // clang-format off
    const struct { const char* what; const char* typed; bool failWrites; const char* shown; const char* reason; } cases[] = {
        { "15 characters",      "Fifteen chars!!",    false, "Fifteen chars!!", "" },
        { "16 characters",      "Sixteen chars!!!",   false, "Fifteen chars!!", "at most 15 characters" },
        { "18 characters",      "Eighteen chars!!!!", false, "Fifteen chars!!", "at most 15 characters" },
        { "device not answering", "Studio B",         true,  "Fifteen chars!!", "did not answer" },
    };
    // clang-format on

    const juce::String mac ("00-00-00-00-00-41");
    auto* w9 = addDevice ("W9", mac);
    select (mac);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        dialogs.shown.clear();
        w9->failWrites = c.failWrites;

        typeName (c.typed);

        ASSERT_NE (nameRow(), nullptr);
        EXPECT_EQ (nameRow()->getText(), c.shown);
        EXPECT_EQ (displayNode (mac)[DeviceName].toString(), c.shown);
        EXPECT_EQ (registryNode (mac)[DeviceName].toString(), c.shown);
        EXPECT_EQ (rowLabel (mac), c.shown);

        if (juce::String (c.reason).isEmpty())
        {
            EXPECT_TRUE (dialogs.shown.empty());
        }
        else
        {
            ASSERT_EQ (dialogs.shown.size(), 1u);
            EXPECT_TRUE (dialogs.shown[0].message.contains (c.reason)) << dialogs.shown[0].message;
        }
    }
}

TEST_F (PropertyEditTest, AMergedEditRefusedByOneDeviceReachesTheOthersAndSaysWhichOneRefused)
{
    const juce::String a ("00-00-00-00-00-51"), b ("00-00-00-00-00-52");
    addDevice ("W9", a);
    auto* refusing = addDevice ("W9", b);
    refusing->failWrites = true;

    zvktest::pumpFor (30);
    view().getTreeView().clearSelectedItems();

    for (const auto& mac : { a, b })
        zvktest::findItem (view().getRootItem(), displayNode (mac))->setSelected (true, false);

    zvktest::pumpFor (30);
    typeName ("Studio C");

    EXPECT_EQ (displayNode (a)[DeviceName].toString(), "Studio C");
    EXPECT_EQ (displayNode (b)[DeviceName].toString(), "W9 Studio");
    ASSERT_EQ (dialogs.shown.size(), 1u);
    EXPECT_TRUE (dialogs.shown[0].message.contains ("W9 Studio")) << dialogs.shown[0].message;
}
