#include "comms/SimFixture.h"
#include "registry/DeviceTree.h"
#include "view/DeviceDisplay.h"
#include "update/UpdateFlows.h"
#include "support/TestHelpers.h"
#include "view/DeviceViewEditor.h"
#include "view/DeviceViewItem.h"
#include "view/ScriptedMenus.h"
#include "view/ViewTestHelpers.h"

using namespace zvktest;
using namespace DeviceIds;

namespace
{
/** The device view's context menu on the registry's own display tree, with browser devices
    in the simulator: what a user does in the program, up to the menus and the choosers.
*/
class ConfigurationMenu : public SimFixture
{
protected:
    enum MenuItems
    {
        updateFirmware = 1,
        loadConfiguration = 2,
        saveConfiguration = 3
    };

    ScopedConfigFolder config;
    FakeDialogs dialogs;
    ScriptedMenus menus;
    std::unique_ptr<DeviceTree> tree;
    std::unique_ptr<DeviceDisplay> deviceDisplay;
    std::unique_ptr<DeviceView> view;
    juce::File folder { juce::File::createTempFile ("zvk-menu") };

    void SetUp() override
    {
        folder.createDirectory();
        tree = std::make_unique<DeviceTree> (dialogs, UpdateFlows::withUpdateFlows ({}));
        deviceDisplay = std::make_unique<DeviceDisplay> (*tree, dialogs);
    }

    void TearDown() override
    {
        view.reset();
        deviceDisplay.reset();
        tree.reset();
        folder.deleteRecursively();
        SimFixture::TearDown();
    }

    juce::String online (int device)
    {
        auto* object = new BrowserEthernetDevice ("127.0.0.1", "", simulator.getTcpPort (device));
        tree->deviceCameOnline (object);
        return object->getMacAddress();
    }

    void show()
    {
        view = std::make_unique<DeviceView> (dialogs, menus);
        view->setSize (600, 400);
        view->getEditor().setRoot (deviceDisplay->getDisplayTree());
        pumpFor (50);
    }

    DeviceView::Item* item (const juce::String& mac)
    {
        return findItem (view->getEditor().getRootItem(), deviceDisplay->findDisplayNode (mac));
    }

    void select (const juce::StringArray& macs)
    {
        view->getEditor().getTreeView().clearSelectedItems();

        for (auto& mac : macs)
            item (mac)->setSelected (true, false);

        pumpFor (30);
    }

    void choose (const juce::String& mac, int menuItem)
    {
        menus.choices = { menuItem };
        item (mac)->itemClicked (mouseEventOn (view->getEditor().getTreeView(), juce::ModifierKeys::rightButtonModifier));
        pumpFor (50);
    }

    std::vector<std::string> configurationOf (int device)
    {
        return onDevice (device, [] (devsim::SimulatedDevice& d) { return d.configuration; });
    }
};
}

TEST_F (ConfigurationMenu, SaveOneDeviceThenLoadTheFileIntoTwo)
{
    const auto a = addBrowser ("browser,name=Rack Left,location=Gallery,mac=02-5A-56-4B-01-01");
    const auto b = addBrowser ("browser,name=Rack Right,mac=02-5A-56-4B-01-02");
    const auto macA = online (a);
    const auto macB = online (b);
    show();
    ASSERT_NE (item (macA), nullptr);

    // Save the left rack's configuration.
    const auto saved = folder.getChildFile ("left.SET");
    select ({ macA });
    dialogs.fileAnswers = { saved };
    choose (macA, saveConfiguration);
    ASSERT_TRUE (pumpUntil ([&] { return UpdateFlows::of (*tree).getConfigurationFlows().getNumRunning() == 0; }, 5000));

    ASSERT_EQ (dialogs.count ("save"), 1);
    ASSERT_TRUE (saved.existsAsFile());

    std::string expected;

    for (auto& l : configurationOf (a))
        expected += l;

    EXPECT_EQ (saved.loadFileAsString().toStdString(), expected);
    EXPECT_EQ (dialogs.count ("message"), 0);

    // Load it into both, after the confirmation.
    select ({ macA, macB });
    dialogs.twoButtonAnswers = { true };
    dialogs.fileAnswers = { saved };
    choose (macB, loadConfiguration);
    ASSERT_TRUE (pumpUntil ([&] { return dialogs.count ("message") > 0; }, 2000));

    EXPECT_EQ (dialogs.count ("question"), 1);
    EXPECT_EQ (dialogs.count ("open"), 1);
    EXPECT_EQ (dialogs.shown.back().message, "Configuration loaded");

    ASSERT_TRUE (pumpUntil ([&] { return configurationOf (b) == configurationOf (a); }, 2000));
    EXPECT_NE (configurationOf (b)[1].find ("Rack Left"), std::string::npos);
    EXPECT_EQ (violations (a) + violations (b), 0);
}
