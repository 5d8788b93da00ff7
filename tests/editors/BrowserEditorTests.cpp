#include "editors/BrowserEditor.h"
#include "editors/BrowserEmulation.h"
#include "editors/FakeBrowserBackend.h"
#include "editors/FloatingWindow.h"
#include "registry/DeviceIds.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using namespace DeviceIds;

namespace
{
juce::ValueTree browserNode (const juce::String& ip, const juce::String& bounds = "30 30 750 500")
{
    juce::ValueTree node (Browser);
    node.setProperty (DeviceName, "Browser Box", nullptr);
    node.setProperty (IPAddress, ip, nullptr);
    node.setProperty (MacAddress, "00-1A-2B-3C-4D-5E", nullptr);
    node.setProperty (WindowPosition_RO, bounds, nullptr);
    node.setProperty (DeviceOpen_RO, true, nullptr);
    node.setProperty (Online_RO, true, nullptr);
    return node;
}
}

//==============================================================================
TEST (BrowserEditorAddress, OnlyDottedIPv4AddressesBecomePages)
{
    // clang-format off
    const struct { const char* stored; const char* page; } cases[] = {
        { "192.168.1.20",                  "http://192.168.1.20" },
        { "10.0.0.1",                      "http://10.0.0.1" },
        { "0.0.0.0",                       "http://0.0.0.0" },
        { "255.255.255.255",               "http://255.255.255.255" },
        { "",                              "" },
        { "---.---.---.---",               "" },
        { "256.1.1.1",                     "" },
        { "1.2.3",                         "" },
        { "1.2.3.4.5",                     "" },
        { "1..3.4",                        "" },
        { "010.1.1.1",                     "" },    // octal in URL parsers: another host
        { " 192.168.1.20",                 "" },
        { "192.168.1.20 ",                 "" },
        { "192.168.1.20/admin",            "" },
        { "192.168.1.20:8080",             "" },
        { "192.168.1.20@evil.example",     "" },
        { "evil.example",                  "" },
        { "http://192.168.1.20",           "" },
        { "file:///etc/passwd",            "" },
        { "javascript:alert(1)",           "" },
        { "1.2.3.-4",                      "" },
        { "+1.2.3.4",                      "" },
        { "1.2.3.4\n",                     "" },
        { "\xef\xbc\x91.2.3.4",            "" },    // a full-width digit one
    };
    // clang-format on

    for (const auto& c : cases)
        EXPECT_EQ (BrowserEditor::pageAddressFor (juce::String::fromUTF8 (c.stored)), juce::String (c.page))
            << "stored address: '" << c.stored << "'";
}

TEST (BrowserEditorAddress, BrowserEmulationWritesNothingOnThisPlatform)
{
    EXPECT_FALSE (BrowserEmulation::ensureStandardsMode());
}

//==============================================================================
TEST (BrowserEditorUnreachablePage, SaysWhereWhatFailedAndThatTheDeviceMayBeStarting)
{
    const auto page = BrowserEditor::unreachablePage ("http://10.1.2.3", "Could not connect: Connection refused");

    EXPECT_TRUE (page.contains ("http://10.1.2.3"));
    EXPECT_TRUE (page.contains ("Could not connect: Connection refused"));
    EXPECT_TRUE (page.containsIgnoreCase ("starting"));
    EXPECT_TRUE (page.contains ("href=\"http://10.1.2.3\""));   // one click tries again

    // The browser's words are text, never markup.
    const auto hostile = BrowserEditor::unreachablePage ("http://10.1.2.3", "<script>alert('x')</script> & \"more\"");
    EXPECT_FALSE (hostile.contains ("<script>"));
    EXPECT_TRUE (hostile.contains ("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;more&quot;"));

    // Loaded without the network, as one data: URL that decodes to the page.
    const auto url = BrowserEditor::unreachablePageURL ("http://10.1.2.3", "refused");
    const juce::String prefix ("data:text/html;charset=utf-8;base64,");
    ASSERT_TRUE (url.startsWith (prefix));
    juce::MemoryOutputStream decoded;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (decoded, url.substring (prefix.length())));
    EXPECT_EQ (decoded.toUTF8(), BrowserEditor::unreachablePage ("http://10.1.2.3", "refused"));
}

TEST (BrowserEditorUnreachablePage, ALoadReplacedByTheNextIsNoFailure)
{
    // clang-format off
    struct Case { const char* error; bool superseded; };
    const Case cases[] = {
        { "Load request cancelled",                 true },
        { "Frame load was interrupted",             true },
        { "Could not connect: Connection refused",  false },
        { "Error resolving \"x\": Name or service not known", false },
        { "Connection terminated unexpectedly",     false },
        { "",                                       false },
    };
    // clang-format on

    for (auto& c : cases)
        EXPECT_EQ (BrowserEditor::isLoadSuperseded (c.error), c.superseded) << c.error;
}

TEST (BrowserEditor, CreatesItsBrowserOnTheNextTurnAndLoadsThePage)
{
    zvktest::FakeBrowserBackend fake;
    BrowserEditor editor ({}, browserNode ("192.168.1.20"), "http://192.168.1.20", fake.backend());
    editor.setSize (750, 500);

    EXPECT_EQ (editor.getBrowser(), nullptr);
    EXPECT_EQ (*fake.created, 0);

    ASSERT_TRUE (zvktest::pumpUntil ([&] { return editor.getBrowser() != nullptr; }, 2000));
    EXPECT_EQ (*fake.created, 1);
    EXPECT_EQ (*fake.loaded, juce::StringArray ("http://192.168.1.20"));
    EXPECT_TRUE (editor.getBrowser()->isVisible());
    EXPECT_EQ (editor.getBrowser()->getParentComponent(), &editor);

    // The browser leaves a 16-pixel strip at the bottom.
    EXPECT_EQ (editor.getBrowser()->getBounds(), juce::Rectangle<int> (0, 0, 750, 484));
    editor.setSize (400, 300);
    EXPECT_EQ (editor.getBrowser()->getBounds(), juce::Rectangle<int> (0, 0, 400, 284));
}

TEST (BrowserEditor, DeletedBeforeItsTurnCreatesNothing)
{
    zvktest::FakeBrowserBackend fake;
    {
        BrowserEditor editor ({}, browserNode ("192.168.1.20"), "http://192.168.1.20", fake.backend());
    }
    zvktest::pumpFor (50);
    EXPECT_EQ (*fake.created, 0);
}

TEST (BrowserEditor, TheRealBrowserIsNotStartedOutsideTheProgram)
{
    // The default backend would start this test runner again as the browser process.
    BrowserEditor editor ({}, browserNode ("127.0.0.1"), "http://127.0.0.1");
    zvktest::pumpFor (50);
    EXPECT_EQ (editor.getBrowser(), nullptr);
}

//==============================================================================
TEST (FloatingWindow, OpensAtTheStoredBoundsAndWritesEveryMoveAsText)
{
    auto node = browserNode ("192.168.1.20", "40 50 640 480");
    FloatingWindow window ("Browser Box", new DeviceEditor ({}, node));

    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (40, 50, 640, 480));
    EXPECT_EQ (window.getName(), "Browser Box");
    EXPECT_TRUE (window.isVisible());
    EXPECT_TRUE (window.isResizable());
    EXPECT_FALSE (window.isUsingNativeTitleBar());
    EXPECT_EQ (window.getContentComponent(), window.getEditor());
    EXPECT_EQ (window.getEditor()->getBounds().getWidth(), window.getWidth() - 2 * window.getBorderThickness().getLeft());

    window.setBounds (100, 120, 800, 600);
    EXPECT_EQ (node[WindowPosition_RO].toString(), "100 120 800 600");
    EXPECT_TRUE (node[WindowPosition_RO].isString());

    window.setTopLeftPosition (7, 9);
    EXPECT_EQ (node[WindowPosition_RO].toString(), "7 9 800 600");

    window.setSize (500, 400);
    EXPECT_EQ (node[WindowPosition_RO].toString(), "7 9 500 400");
}

TEST (FloatingWindow, WritesToTheNodeItsEditorWasRepointedAt)
{
    auto oldCopy = browserNode ("192.168.1.20", "40 50 640 480");
    auto newCopy = oldCopy.createCopy();
    FloatingWindow window ("Browser Box", new DeviceEditor ({}, oldCopy));

    window.getEditor()->setNode (newCopy);
    window.setTopLeftPosition (60, 70);

    EXPECT_EQ (newCopy[WindowPosition_RO].toString(), "60 70 640 480");
    EXPECT_EQ (oldCopy[WindowPosition_RO].toString(), "40 50 640 480");
}

TEST (FloatingWindow, StoredBoundsAreReadLikeRectangleText)
{
    // clang-format off
    const struct { const char* stored; juce::Rectangle<int> bounds; } cases[] = {
        { "30 30 750 500",     { 30, 30, 750, 500 } },
        { "30,40;750 500",     { 30, 40, 750, 500 } },
        { "1\t2 300 200",      { 1, 2, 300, 200 } },
        { "5 6 700",           { 30, 30, 750, 500 } },     // no height: the default bounds
        { "",                  { 30, 30, 750, 500 } },
        { "garbage",           { 30, 30, 750, 500 } },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        auto node = browserNode ("192.168.1.20", c.stored);
        FloatingWindow window ("x", new DeviceEditor ({}, node));
        EXPECT_EQ (window.getBounds(), c.bounds) << "stored: '" << c.stored << "'";
    }
}

TEST (FloatingWindow, CloseButtonOnlyClearsTheOpenFlag)
{
    auto node = browserNode ("192.168.1.20");
    FloatingWindow window ("Browser Box", new DeviceEditor ({}, node));

    window.closeButtonPressed();

    EXPECT_TRUE (node.hasProperty (DeviceOpen_RO));
    EXPECT_FALSE ((bool) node[DeviceOpen_RO]);
    EXPECT_TRUE (window.isOnDesktop());
}

TEST (FloatingWindow, OffersMinimiseAndCloseButNoMaximise)
{
    auto node = browserNode ("192.168.1.20");
    FloatingWindow window ("Browser Box", new DeviceEditor ({}, node));

    EXPECT_NE (window.getMinimiseButton(), nullptr);
    EXPECT_NE (window.getCloseButton(), nullptr);
    EXPECT_EQ (window.getMaximiseButton(), nullptr);
}
