#include "app/AddDeviceDialog.h"
#include "app/GuiTestHelpers.h"
#include "app/MainContentTestFixture.h"
#include "registry/TreeFiles.h"
#include "view/DeviceViewEditor.h"
#include "view/DeviceViewNotice.h"

using namespace DeviceIds;
using Notice = DeviceView::Notice;

namespace
{
struct DeviceViewNoticeTest : public zvktest::MainContentTest
{
    Notice& notice() { return content->getDeviceView().getEditor().getNotice(); }
    juce::TreeView& treeView() { return content->getDeviceView().getEditor().getTreeView(); }

    void setBroadcast (bool on)
    {
        content->getSettings().getTree().setProperty (DoUDPBroadcast, on, nullptr);
    }

    /** A browser device with a name and a location, online. */
    void addBrowser (int n, const juce::String& location)
    {
        auto* d = new zvktest::FakeDevice ("Browser", juce::String::formatted ("00-00-00-00-03-%02X", n));
        d->setProperty ("DeviceName", "Box " + juce::String (n));
        d->setProperty ("Location", location);
        registry().addDevice (d);
    }

    juce::Image snapshot() { return content->createComponentSnapshot (content->getLocalBounds()); }
};
}

//==============================================================================
TEST_F (DeviceViewNoticeTest, AnEmptyWindowSaysWhatTheProgramIsDoingAndHowToAddADevice)
{
    content->setSize (800, 500);
    zvktest::pumpFor (30);

    // clang-format off
    struct Case { const char* name; bool broadcast; Notice::Kind kind; std::vector<const char*> words; };
    const Case cases[] = {
        { "searching", true, Notice::Kind::searching,
          { "Looking for devices on the local network", "router", "Add Device" } },
        { "discovery_off", false, Notice::Kind::discoveryOff,
          { "Discovery is off", "Settings", "\"Do UDP Broadcast\"", "Add Device" } },
        { "searching_again", true, Notice::Kind::searching,
          { "Looking for devices on the local network" } },
    };
    // clang-format on

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setBroadcast (c.broadcast);

        EXPECT_EQ (notice().getKind(), c.kind);
        EXPECT_TRUE (notice().isVisible());

        for (auto* word : c.words)
            EXPECT_TRUE (notice().getText().contains (word)) << word << " in " << notice().getText();

        // The words take the tree's place, with the button under them.
        EXPECT_GT (notice().getHeight(), 200);
        EXPECT_TRUE (notice().getAddDeviceButton().isVisible());
        EXPECT_FALSE (notice().getShowAllButton().isVisible());
        EXPECT_TRUE (notice().getLocalBounds().contains (notice().getAddDeviceButton().getBounds()));

        const auto image = snapshot();
        zvktest::saveScreenshot (image, juce::String ("notice_empty_") + c.name);

        // Navy words on white in the tree area.
        const auto area = notice().getBoundsInParent() + content->getDeviceView().getPosition();
        int navyish = 0;

        for (int y = area.getY(); y < area.getY() + 60; ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() < 0.5f)
                    ++navyish;

        EXPECT_GT (navyish, 100);
    }

    // The button asks for an address. (Its first part's editor, which has the keyboard, is
    // modal in front of the dialog.)
    notice().getAddDeviceButton().triggerClick();
    juce::DialogWindow* window = nullptr;
    zvktest::pumpUntil ([&] {
        auto& modal = *juce::ModalComponentManager::getInstance();

        for (int i = 0; i < modal.getNumModalComponents() && window == nullptr; ++i)
            window = dynamic_cast<juce::DialogWindow*> (modal.getModalComponent (i));

        return window != nullptr;
    },
                        2000);
    ASSERT_NE (window, nullptr);
    auto* add = dynamic_cast<AddDeviceDialog*> (window->getContentComponent());
    ASSERT_NE (add, nullptr);
    add->getCancelButton().triggerClick();
    EXPECT_TRUE (zvktest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 2000));

    // A device known: the tree is back and the notice gone.
    addBrowser (1, "Rack 1");
    zvktest::pumpFor (50);
    EXPECT_EQ (notice().getKind(), Notice::Kind::none);
    EXPECT_FALSE (notice().isVisible());
    EXPECT_GT (treeView().getHeight(), 100);
}

TEST_F (DeviceViewNoticeTest, HiddenDevicesAreCountedAndOneClickShowsThemAll)
{
    content->setSize (800, 500);

    for (int n = 1; n <= 4; ++n)
        addBrowser (n, n <= 2 ? "Rack 1" : "Rack 2");

    auto& terms = display().getSortTerms();
    terms.getTerm (0).setFilterType ("Location", true);
    terms.getTerm (1).setFilterType (DeviceName, true);
    zvktest::pumpFor (50);

    EXPECT_EQ (notice().getKind(), Notice::Kind::none);
    const auto fullTreeTop = treeView().getY();

    // "Box 2" off in the second grouping, then "Rack 2" off in the first: one of them would
    // reset the other, so the second term is switched afterwards.
    terms.getTerm (0).setFilterEnabled (1, false);
    terms.getTerm (1).setFilterType (DeviceName, true);
    terms.getTerm (1).setFilterEnabled (1, false);
    zvktest::pumpFor (50);

    EXPECT_EQ (notice().getKind(), Notice::Kind::filtered);
    EXPECT_EQ (notice().getNumShown(), 1);
    EXPECT_EQ (notice().getNumKnown(), 4);
    EXPECT_EQ (notice().getText(), "1 of 4 devices shown");
    EXPECT_TRUE (notice().getShowAllButton().isVisible());
    EXPECT_FALSE (notice().getAddDeviceButton().isVisible());

    // A strip above the rows, which move down rather than hide under it.
    EXPECT_EQ (notice().getHeight(), Notice::bannerHeight);
    EXPECT_EQ (treeView().getY(), fullTreeTop + Notice::bannerHeight);
    zvktest::saveScreenshot (snapshot(), "notice_filtered");

    notice().getShowAllButton().triggerClick();
    zvktest::pumpFor (50);

    EXPECT_EQ (notice().getKind(), Notice::Kind::none);
    EXPECT_EQ (Notice::countDevices (display().getDisplayTree()), 4);
    EXPECT_EQ (treeView().getY(), fullTreeTop);

    // The grouping itself stays; every value is on, and stays on in the file.
    EXPECT_EQ (terms.getTerm (0).getFilterType().toString(), "Location");
    EXPECT_EQ (terms.getTerm (1).getFilterType(), DeviceName);

    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < terms.getTerm (t).getNumEntries(); ++i)
            EXPECT_TRUE ((bool) terms.getTerm (t).getEntry (i)[Enabled]) << t << " " << i;

    const auto stored = juce::parseXML (TreeFiles::fileFor (SortTerms::sortTreeFile));
    ASSERT_NE (stored, nullptr);

    for (auto* term : stored->getChildIterator())
        for (auto* entry : term->getChildIterator())
            EXPECT_TRUE (entry->getBoolAttribute ("Enabled")) << stored->toString();
}

TEST_F (DeviceViewNoticeTest, CountsDevicesAtEveryDepth)
{
    juce::ValueTree root (Devices), group ("Rack 1"), inner ("Box");
    juce::ValueTree a (Browser), b (Browser), c (W9);

    for (auto [node, mac] : { std::pair { &a, "1" }, { &b, "2" }, { &c, "3" } })
        node->setProperty (MacAddress, mac, nullptr);

    inner.appendChild (a, nullptr);
    group.appendChild (inner, nullptr);
    group.appendChild (b, nullptr);
    root.appendChild (group, nullptr);
    root.appendChild (c, nullptr);

    EXPECT_EQ (Notice::countDevices (root), 3);
    EXPECT_EQ (Notice::countDevices (juce::ValueTree (Devices)), 0);
}
