#include "DeviceSimulator.h"
#include "app/AddDeviceDialog.h"
#include "app/MainContentComponent.h"
#include "editors/FakeBrowserBackend.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <optional>

using namespace DeviceIds;

namespace
{
/** The main content against simulated devices on loopback addresses of this process, all on
    one ephemeral TCP port; discovery hears nothing, so devices arrive only by hand.
*/
struct ManualAddTest : public ::testing::Test
{
    zvktest::ScopedConfigFolder config;
    zvktest::FakeDialogs dialogs;
    zvktest::FakeBrowserBackend browsers;
    std::unique_ptr<devsim::DeviceSimulator> simulator;
    std::unique_ptr<MainContentComponent> content;
    int tcpPort = 0;

    ~ManualAddTest() override
    {
        content.reset();

        if (simulator != nullptr)
        {
            EXPECT_EQ (simulator->getViolationCount(), 0) << simulator->command ("violations");
            simulator->stop();
        }
    }

    static juce::String address (int host) { return zvktest::processLoopbackAddress (host); }

    static juce::String mac (int host) { return juce::String::formatted ("02-5A-56-4B-01-%02X", host); }

    void addSimulated (const juce::String& kind, int host, const juce::String& extra = {})
    {
        if (simulator == nullptr)
        {
            devsim::DeviceSimulator::Options o;
            o.udpPort = -1;
            simulator = std::make_unique<devsim::DeviceSimulator> (o);
        }

        auto spec = kind + "@" + address (host) + ":" + juce::String (tcpPort) + ",mac=" + mac (host) + ",http=none";

        if (extra.isNotEmpty())
            spec << "," << extra;

        devsim::DeviceConfig deviceConfig;
        std::string error;
        ASSERT_TRUE (devsim::DeviceConfig::parse (spec.toStdString(), deviceConfig, error)) << error;

        const auto index = simulator->addDevice (deviceConfig, &error);
        ASSERT_GE (index, 0) << error;

        if (tcpPort == 0)
            tcpPort = simulator->getTcpPort (index);
    }

    void start()
    {
        if (simulator != nullptr)
        {
            std::string error;
            ASSERT_TRUE (simulator->start (&error)) << error;
        }

        openContent();
    }

    void openContent()
    {
        DeviceTree::Options o;
        o.devicePort = tcpPort != 0 ? tcpPort : 1;
        o.discoveryPort = 0;
        o.broadcastAddress = address (250);
        content = std::make_unique<MainContentComponent> (dialogs, o, browsers.backend());
    }

    juce::ValueTree node (int host) { return content->getDeviceTree().findDeviceNode (mac (host)); }

    /** Adds the device at an address as "Add" does and waits (bounded) for the outcome. */
    bool add (const juce::String& ipAddress)
    {
        auto outcome = std::make_shared<std::optional<bool>>();
        content->addDeviceAt (ipAddress, [outcome] (bool connected) { *outcome = connected; });
        EXPECT_TRUE (zvktest::pumpUntil ([&] { return outcome->has_value(); }, 15000)) << ipAddress;
        return outcome->value_or (false);
    }
};
}

//==============================================================================
TEST_F (ManualAddTest, AnAnsweringDeviceJoinsLikeADiscoveredOne)
{
    // clang-format off
    const struct { const char* kind; int host; const char* type; } cases[] = {
        { "w9",      11, "W9" },
        { "browser", 12, "Browser" },
    };
    // clang-format on

    for (const auto& c : cases)
        addSimulated (c.kind, c.host);

    start();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        EXPECT_TRUE (add (address (c.host)));

        const auto added = node (c.host);
        ASSERT_TRUE (added.isValid());
        EXPECT_EQ (added.getType().toString(), c.type);
        EXPECT_EQ (added[MacAddress].toString(), mac (c.host));
        EXPECT_EQ (added[IPAddress].toString(), address (c.host));
        EXPECT_TRUE ((bool) added[Online_RO]);
        EXPECT_NE (content->getDeviceTree().getDevice (mac (c.host)), nullptr);
        EXPECT_TRUE (content->getDeviceDisplay().findDisplayNode (mac (c.host)).isValid());
    }

    EXPECT_TRUE (dialogs.shown.empty());
    EXPECT_EQ (content->getDeviceTree().getRegistryTree().getNumChildren(), 2);

    // Adding a device that is in the list and online says so and changes and logs nothing.
    auto& eventLog = content->getDeviceTree().getEventLog();
    const auto log = eventLog.getFile();
    eventLog.waitUntilWritten();
    const auto logBefore = log.loadFileAsString();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("again: ") + c.kind);
        dialogs.shown.clear();
        EXPECT_FALSE (add (address (c.host)));
        ASSERT_EQ (dialogs.shown.size(), 1u);
        EXPECT_TRUE (dialogs.shown[0].message.contains ("already in the list")) << dialogs.shown[0].message;
        EXPECT_TRUE (dialogs.shown[0].message.contains (address (c.host)));
    }

    EXPECT_EQ (content->getDeviceTree().getRegistryTree().getNumChildren(), 2);
    eventLog.waitUntilWritten();
    EXPECT_EQ (log.loadFileAsString(), logBefore);
}

TEST_F (ManualAddTest, NoAnswerShowsABoxAndChangesNothing)
{
    addSimulated ("browser", 21, "fault=silent");
    addSimulated ("browser", 22, "fault=refuse");
    start();

    const int nobodyThere = 23;

    for (const int host : { 21, 22, nobodyThere })
    {
        SCOPED_TRACE (host);
        dialogs.shown.clear();

        EXPECT_FALSE (add (address (host)));

        ASSERT_EQ (dialogs.shown.size(), 1u);
        EXPECT_EQ (dialogs.shown[0].title, "ZVK Remote");
        EXPECT_EQ (dialogs.shown[0].message, "No device answered at " + address (host) + ".");
        EXPECT_EQ (dialogs.shown[0].buttons, juce::StringArray ("OK"));
    }

    EXPECT_EQ (content->getDeviceTree().getRegistryTree().getNumChildren(), 0);

    zvktest::pumpFor (700);
    EXPECT_FALSE (config.programFolder().getChildFile ("ZVKRemote.xml").exists());

    content->getDeviceTree().getEventLog().waitUntilWritten();
    const auto log = content->getDeviceTree().getEventLog().getFile();
    EXPECT_TRUE (! log.exists() || ! log.loadFileAsString().contains ("<Event"));
}

TEST_F (ManualAddTest, TheDialogsAddButtonAddsTheDeviceAtTheTypedAddress)
{
    addSimulated ("w9", 31);
    start();

    content->showAddDeviceDialog();
    auto* window = dynamic_cast<juce::DialogWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    ASSERT_NE (window, nullptr);
    auto* dialog = dynamic_cast<AddDeviceDialog*> (window->getContentComponent());
    ASSERT_NE (dialog, nullptr);

    juce::StringArray octets;
    octets.addTokens (address (31), ".", {});

    for (int i = 0; i < 4; ++i)
    {
        auto& field = dialog->getAddressComponent().getField (i);
        field.showEditor();
        field.getCurrentTextEditor()->setText (octets[i]);
        field.hideEditor (false);
    }

    ASSERT_TRUE (dialog->getAddButton().isEnabled());
    dialog->getAddButton().triggerClick();

    EXPECT_TRUE (zvktest::pumpUntil ([&] { return node (31).isValid(); }, 10000));
    EXPECT_EQ (node (31).getType(), W9);
    EXPECT_TRUE (dialogs.shown.empty());
}

TEST_F (ManualAddTest, AskingASilentAddressLeavesTheWindowFreeUntilTheBoxSaysSo)
{
    addSimulated ("browser", 41, "fault=silent");
    start();

    auto outcome = std::make_shared<std::optional<bool>>();
    content->addDeviceAt (address (41), [outcome] (bool connected) { *outcome = connected; });

    // A message posted after "Add" runs while the device is still being asked.
    auto postedRan = std::make_shared<std::optional<bool>>();
    juce::MessageManager::callAsync ([this, outcome, postedRan] {
        *postedRan = ! outcome->has_value() && content->getNumAddsInHand() == 1 && dialogs.shown.empty();
    });

    ASSERT_TRUE (zvktest::pumpUntil ([&] { return outcome->has_value(); }, 15000));
    ASSERT_TRUE (postedRan->has_value());
    EXPECT_TRUE (postedRan->value());

    EXPECT_FALSE (outcome->value());
    EXPECT_EQ (content->getNumAddsInHand(), 0);
    ASSERT_EQ (dialogs.shown.size(), 1u);
    EXPECT_EQ (dialogs.shown[0].message, "No device answered at " + address (41) + ".");
    EXPECT_EQ (content->getDeviceTree().getRegistryTree().getNumChildren(), 0);
}

TEST_F (ManualAddTest, ClosingTheWindowWhileADeviceIsAskedIsSafeAndShowsNothing)
{
    // clang-format off
    const struct { const char* what; const char* extra; int host; } cases[] = {
        { "a silent address",     "fault=silent", 51 },
        { "an answering device",  "",             52 },
    };
    // clang-format on

    for (const auto& c : cases)
        addSimulated ("browser", c.host, c.extra);

    start();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        dialogs.shown.clear();

        if (content == nullptr)
            openContent();

        auto outcome = std::make_shared<std::optional<bool>>();
        content->addDeviceAt (address (c.host), [outcome] (bool connected) { *outcome = connected; });
        content.reset();

        zvktest::pumpFor (300);
        EXPECT_FALSE (outcome->has_value());
        EXPECT_TRUE (dialogs.shown.empty());
    }
}

TEST_F (ManualAddTest, WhileAddressesAreAskedTheToolbarSaysWhichAndHowLongItMayTake)
{
    addSimulated ("w9", 61, "fault=late:400");
    addSimulated ("browser", 62, "fault=late:400");
    start();
    content->setSize (800, 600);

    // The words in the toolbar strip that say what is being asked, if any are shown.
    auto askingWords = [this]() -> juce::String {
        for (auto* child : content->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                if (label->isVisible() && label->getY() <= MainContentComponent::toolbarHeight && label->getText().startsWith ("Asking"))
                    return label->getText();

        return {};
    };

    EXPECT_EQ (askingWords(), "");

    auto first = std::make_shared<std::optional<bool>>(), second = std::make_shared<std::optional<bool>>();
    content->addDeviceAt (address (61), [first] (bool connected) { *first = connected; });
    EXPECT_EQ (askingWords(), "Asking " + address (61) + "... (up to 7 s)");

    content->addDeviceAt (address (62), [second] (bool connected) { *second = connected; });
    EXPECT_EQ (askingWords(), "Asking " + address (61) + " and 1 more... (up to 7 s)");

    // Inside the strip, between the buttons and the sort-term controls, fully readable; the
    // tooltip names every address.
    zvktest::pumpFor (50);
    auto image = content->createComponentSnapshot ({ 0, 0, 800, MainContentComponent::toolbarHeight + MainContentComponent::askingLineHeight });
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("app-images");
    folder.createDirectory();
    {
        auto file = folder.getChildFile ("toolbar_asking.png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    for (auto* child : content->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText().startsWith ("Asking"))
        {
            // Under the toolbar, whose six buttons leave it no room, above the device list.
            EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (0, MainContentComponent::toolbarHeight, content->getWidth(), MainContentComponent::askingLineHeight));
            EXPECT_EQ (content->getDeviceView().getY(), label->getBottom());
            EXPECT_LE (label->getFont().getStringWidth (label->getText()), label->getWidth() - 20);
            EXPECT_TRUE (label->getTooltip().contains (address (61) + ", " + address (62))) << label->getTooltip();
        }

    // Each answer takes its address off the line; the last takes the line away.
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return first->has_value() && second->has_value(); }, 15000));
    EXPECT_TRUE (first->value());
    EXPECT_TRUE (second->value());
    EXPECT_EQ (askingWords(), "");
}
