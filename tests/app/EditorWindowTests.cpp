#include "app/MainContentTestFixture.h"
#include "editors/w9/W9Editor.h"
#include "registry/TreeFiles.h"

using namespace DeviceIds;
using zvktest::MainContentTest;

namespace
{
const juce::String browserMac { "00-1A-2B-3C-4D-5E" };
const juce::String w9Mac { "00-1A-2B-3C-4D-9F" };

struct EditorWindowTest : public MainContentTest
{};
}

//==============================================================================
TEST_F (EditorWindowTest, OpenAndOnlineBrowserGetsOneWindowWithItsPage)
{
    addDevice ("Browser", browserMac, "127.0.0.1");
    EXPECT_EQ (content->getNumEditorWindows(), 0);

    setOpen (browserMac, true);

    auto* window = content->getEditorWindow (browserMac);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Browser Box");
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (30, 30, 750, 500));

    auto* editor = dynamic_cast<BrowserEditor*> (window->getEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getName(), "");
    EXPECT_EQ (editor->getURL(), "http://127.0.0.1");

    ASSERT_TRUE (zvktest::pumpUntil ([&] { return browsers.loaded->size() == 1; }, 2000));
    EXPECT_EQ (browsers.loaded->getReference (0), "http://127.0.0.1");

    // A second request while the window exists opens nothing more.
    content->openEditor (displayNode (browserMac));
    displayNode (browserMac).setProperty (Online_RO, true, nullptr);
    EXPECT_EQ (content->getNumEditorWindows(), 1);
    EXPECT_EQ (content->getEditorWindow (browserMac), window);
}

TEST_F (EditorWindowTest, OpeningAndClosingQuicklyLeavesNoWindow)
{
    addDevice ("Browser", browserMac);

    setOpen (browserMac, true);
    setOpen (browserMac, false);
    EXPECT_EQ (content->getNumEditorWindows(), 0);

    setOpen (browserMac, true);
    EXPECT_EQ (content->getNumEditorWindows(), 1);

    zvktest::pumpFor (50);
    EXPECT_EQ (*browsers.created, 1);   // the first editor went before its browser was made
}

TEST_F (EditorWindowTest, WhoGetsAWindow)
{
    const struct
    {
        const char* what;
        const char* type;
        const char* ip;
        bool liveDevice;
        bool online;
        bool updateMode;
        bool window;
        bool browserEditor;
        // clang-format off
    } cases[] = {
        { "browser device",                 "Browser", "127.0.0.1",    true,  true,  false, true,  true },
        { "offline browser device",         "Browser", "127.0.0.1",    true,  false, false, false, false },
        { "browser in update mode",         "Browser", "127.0.0.1",    true,  true,  true,  false, false },
        { "browser without address",        "Browser", "",             true,  true,  false, false, false },
        { "browser with a host name",       "Browser", "evil.example", true,  true,  false, false, false },
        { "W9 with its device object",      "W9",      "127.0.0.1",    true,  true,  false, true,  false },
        { "W9 without a device object",     "W9",      "127.0.0.1",    false, true,  false, false, false },
        { "a kind of device without editor", "Gadget", "127.0.0.1",    false, true,  false, true,  false },
    };
    // clang-format on

    int index = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        start();

        // Each case its own device: the known-device file carries over between the cases.
        const juce::String mac = juce::String::formatted ("00-00-00-00-00-%02X", ++index);
        juce::ValueTree node;

        if (c.liveDevice)
        {
            addDevice (c.type, mac, c.ip);
            node = displayNode (mac);
        }
        else
        {
            node = juce::ValueTree (juce::Identifier (c.type));
            node.setProperty (DeviceName, "Stored", nullptr);
            node.setProperty (IPAddress, c.ip, nullptr);
            node.setProperty (MacAddress, mac, nullptr);
            node.setProperty (WindowPosition_RO, "30 30 750 500", nullptr);
            display().getDisplayTree().appendChild (node, nullptr);
        }

        node.setProperty (DeviceInUpdateMode_RO, c.updateMode, nullptr);
        node.setProperty (Online_RO, c.online, nullptr);
        node.setProperty (DeviceOpen_RO, true, nullptr);

        auto* window = content->getEditorWindow (mac);
        EXPECT_EQ (window != nullptr, c.window);
        EXPECT_EQ (content->getNumEditorWindows(), c.window ? 1 : 0);

        if (window != nullptr)
        {
            EXPECT_EQ (dynamic_cast<BrowserEditor*> (window->getEditor()) != nullptr, c.browserEditor);
        }

        // A refused device keeps its request, so a later change can still open it.
        EXPECT_TRUE ((bool) node[DeviceOpen_RO]);
    }
}

TEST_F (EditorWindowTest, AW9WindowHasItsFixedSizeWhateverItsStoredBoundsSay)
{
    addDevice ("W9", w9Mac);
    displayNode (w9Mac).setProperty (WindowPosition_RO, "70 80 1000 900", nullptr);
    setOpen (w9Mac, true);

    auto* window = content->getEditorWindow (w9Mac);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "W9 Studio");
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (70, 80, 611, 462));
    EXPECT_FALSE (window->isResizable());

    auto* editor = dynamic_cast<W9Editor*> (window->getEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getName(), "");
    EXPECT_EQ (editor->getBounds().getWidth(), 611);
    EXPECT_EQ (editor->getBounds().getHeight(), 436);

    // This stand-in is no W9 device object, so the editor has nothing to bind: its frame hides.
    EXPECT_FALSE (editor->getComponent().isVisible());
    EXPECT_EQ (registryNode (w9Mac)[WindowPosition_RO].toString(), "70 80 611 462");
}

TEST_F (EditorWindowTest, GoingOfflineClosesTheWindowAndComingBackReopensItWhereItWas)
{
    addDevice ("Browser", browserMac);
    setOpen (browserMac, true);
    content->getEditorWindow (browserMac)->setBounds (100, 120, 800, 600);

    displayNode (browserMac).setProperty (Online_RO, false, nullptr);
    EXPECT_EQ (content->getEditorWindow (browserMac), nullptr);
    EXPECT_TRUE ((bool) registryNode (browserMac)[DeviceOpen_RO]);

    displayNode (browserMac).setProperty (Online_RO, true, nullptr);
    auto* window = content->getEditorWindow (browserMac);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (100, 120, 800, 600));
}

TEST_F (EditorWindowTest, ARebuildKeepsTheWindowWhichThenFollowsTheNewCopy)
{
    addDevice ("Browser", browserMac);
    setOpen (browserMac, true);
    auto* window = content->getEditorWindow (browserMac);
    auto* editor = window->getEditor();
    const auto oldCopy = displayNode (browserMac);

    display().rebuildDisplayTree();

    const auto newCopy = displayNode (browserMac);
    ASSERT_NE (newCopy, oldCopy);
    EXPECT_EQ (content->getEditorWindow (browserMac), window);
    EXPECT_EQ (window->getEditor(), editor);
    EXPECT_EQ (editor->getNode(), newCopy);

    window->setBounds (100, 120, 800, 600);
    EXPECT_EQ (newCopy[WindowPosition_RO].toString(), "100 120 800 600");
    EXPECT_EQ (registryNode (browserMac)[WindowPosition_RO].toString(), "100 120 800 600");

    // The close button acts on the new copy too.
    window->closeButtonPressed();
    EXPECT_EQ (content->getEditorWindow (browserMac), nullptr);
    EXPECT_FALSE ((bool) registryNode (browserMac)[DeviceOpen_RO]);
}

TEST_F (EditorWindowTest, ARebuildWithoutTheDeviceClosesItsWindow)
{
    addDevice ("Browser", browserMac);
    addDevice ("W9", w9Mac);
    setOpen (browserMac, true);
    setOpen (w9Mac, true);
    ASSERT_EQ (content->getNumEditorWindows(), 2);

    dialogs.twoButtonAnswers.push_back (true);
    registry().resetDevices();

    EXPECT_EQ (content->getNumEditorWindows(), 0);
}

TEST_F (EditorWindowTest, AFilterThatHidesTheDeviceClosesItsWindowAndKeepsTheOthers)
{
    addDevice ("Browser", browserMac);   // Location "Rack 1"
    addDevice ("W9", w9Mac);   // no Location
    setOpen (browserMac, true);
    setOpen (w9Mac, true);
    auto* w9Window = content->getEditorWindow (w9Mac);
    ASSERT_EQ (content->getNumEditorWindows(), 2);

    auto& term = display().getSortTerms().getTerm (0);
    term.setFilterType ("Location", true);
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return displayNode (browserMac).getParent().getType().toString() == "Rack 1"; }, 2000));
    EXPECT_EQ (content->getNumEditorWindows(), 2);   // regrouping keeps both windows

    int rackEntry = -1;

    for (int i = 0; i < term.getNumEntries(); ++i)
        if (term.getEntry (i)[Name].toString() == "Rack 1")
            rackEntry = i;

    ASSERT_GE (rackEntry, 0);
    term.setFilterEnabled (rackEntry, false);
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return ! displayNode (browserMac).isValid(); }, 2000));

    EXPECT_EQ (content->getEditorWindow (browserMac), nullptr);
    EXPECT_EQ (content->getEditorWindow (w9Mac), w9Window);
    EXPECT_EQ (w9Window->getEditor()->getNode(), displayNode (w9Mac));

    // Hidden is not closed: the request stays, and the window returns with the device.
    EXPECT_TRUE ((bool) registryNode (browserMac)[DeviceOpen_RO]);
    term.setFilterEnabled (rackEntry, true);
    EXPECT_TRUE (zvktest::pumpUntil ([&] { return content->getEditorWindow (browserMac) != nullptr; }, 2000));
}

TEST_F (EditorWindowTest, TheCloseButtonClearsTheFlagAndTheWindowGoes)
{
    addDevice ("Browser", browserMac);
    setOpen (browserMac, true);

    content->getEditorWindow (browserMac)->closeButtonPressed();

    EXPECT_EQ (content->getEditorWindow (browserMac), nullptr);
    EXPECT_FALSE ((bool) displayNode (browserMac)[DeviceOpen_RO]);
    EXPECT_FALSE ((bool) registryNode (browserMac)[DeviceOpen_RO]);
}

TEST_F (EditorWindowTest, PositionsAreStoredAsRectangleTextInTheKnownDeviceFile)
{
    addDevice ("Browser", browserMac);
    setOpen (browserMac, true);
    content->getEditorWindow (browserMac)->setBounds (100, 120, 800, 600);

    const auto file = config.programFolder().getChildFile ("ZVKRemote.xml");
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return file.loadFileAsString().contains ("100 120 800 600"); }, 3000));

    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    auto* device = xml->getChildByAttribute ("MacAddress", browserMac);
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getStringAttribute ("WindowPosition_RO"), "100 120 800 600");
}

TEST_F (EditorWindowTest, WindowsClosedAtShutDownReopenAtTheNextStart)
{
    addDevice ("Browser", browserMac);
    setOpen (browserMac, true);
    content->getEditorWindow (browserMac)->setBounds (60, 70, 640, 480);
    content.reset();

    const auto file = config.programFolder().getChildFile ("ZVKRemote.xml");
    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    auto* device = xml->getChildByAttribute ("MacAddress", browserMac);
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getStringAttribute ("DeviceOpen_RO"), "1");
    EXPECT_EQ (device->getStringAttribute ("Online_RO"), "0");
    EXPECT_EQ (device->getStringAttribute ("WindowPosition_RO"), "60 70 640 480");

    // Next run: the window opens as soon as the device is online again.
    start();
    EXPECT_EQ (content->getNumEditorWindows(), 0);
    addDevice ("Browser", browserMac);
    auto* window = content->getEditorWindow (browserMac);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (60, 70, 640, 480));
}
