#include "GuiTestHelpers.h"
#include "app/MainContentComponent.h"
#include "look/RemoteColours.h"
#include "editors/FakeBrowserBackend.h"
#include "update/UpdateFlowFixture.h"
#include "update/W9FirmwareTransfer.h"

using namespace DeviceIds;

namespace
{
/** The main content against simulated W9s that discovery finds on loopback addresses of this
    process, with the update questions held until the test answers them.
*/
struct QuitDuringUpdateTest : public zvktest::UpdateFlowTest
{
    zvktest::FakeBrowserBackend browsers;
    std::unique_ptr<MainContentComponent> content;

    void TearDown() override
    {
        content.reset();
        UpdateFlowTest::TearDown();
    }

    void openContent()
    {
        DeviceTree::Options o;
        o.devicePort = tcpPort;
        o.discoveryPort = simulator->getUdpPort();
        o.broadcastAddress = address (50);
        content = std::make_unique<MainContentComponent> (dialogs, o, browsers.backend());
        content->setSize (700, 300);
    }

    DeviceTree& registry() { return content->getDeviceTree(); }
    juce::ValueTree shown (int host) { return content->getDeviceDisplay().findDisplayNode (mac (host)); }

    int blocksGood (int index)
    {
        int n = 0;
        simulator->withDevice (index, [&] (devsim::SimulatedDevice& d) { n = d.w9Loader.blocksGood; });
        return n;
    }

    /** The questions shown so far whose message holds words. */
    int questionsSaying (const juce::String& words) const
    {
        int n = 0;

        for (auto& s : dialogs.shown)
            n += s.kind == "question" && s.message.contains (words) ? 1 : 0;

        return n;
    }
};
}

//==============================================================================
TEST_F (QuitDuringUpdateTest, TheWindowAsksFirstThenKeepsDrawingAndSaysWhatItWaitsForUntilTheUpdateHasStopped)
{
    // clang-format off
    struct Case { const char* name; int host; bool fromTheWindow; };
    const Case cases[] =
    {
        { "from the window",  31, true  },
        { "on a quit signal", 32, false },
    };
    // clang-format on

    std::vector<int> indexes;

    for (const auto& c : cases)
        indexes.push_back (addDevice ("w9", c.host, "fault=late:2"));

    std::string error;
    ASSERT_TRUE (simulator->start (&error)) << error;

    for (size_t k = 0; k < std::size (cases); ++k)
    {
        const auto& c = cases[k];
        const auto a = indexes[k];
        SCOPED_TRACE (c.name);

        openContent();
        ASSERT_TRUE (zvktest::pumpUntil ([&] { return (bool) shown (c.host)[Online_RO]; }, 10000));
        const auto logFile = registry().getEventLog().getFile();
        dialogs.shown.clear();

        shown (c.host).setProperty (DeviceWantsUpdate_RO, true, nullptr);
        // The W9 restarts into its update mode; discovery is asked again until it is back.
        for (int round = 0; round < 50 && ! zvktest::pumpUntil ([&] { return ! dialogs.pendingQuestions.empty(); }, 300); ++round)
            registry().getDiscovery()->resetRequest();

        ASSERT_FALSE (dialogs.pendingQuestions.empty());
        dialogs.fileAnswers = { writeImage (W9FirmwareImage::imageBytes) };
        dialogs.answer (true);
        ASSERT_TRUE (zvktest::pumpUntil ([&] { return blocksGood (a) >= 5; }, 30000));

        bool quit = false;
        const auto quitNow = [&quit] { quit = true; };
        int atQuit = 0;

        if (c.fromTheWindow)
        {
            // Asked first, with the number of devices and that quitting waits; a No changes nothing.
            content->quitWhenUpdatesHaveEnded (true, quitNow);
            ASSERT_EQ (dialogs.pendingQuestions.size(), 1u);
            const auto& question = dialogs.shown.back();
            EXPECT_EQ (question.title, "ZVK Remote");
            EXPECT_TRUE (question.message.contains ("running on 1 device")) << question.message;
            EXPECT_TRUE (question.message.contains ("waits")) << question.message;
            EXPECT_EQ (question.buttons, juce::StringArray ({ "Quit", "Cancel" }));

            dialogs.answer (false);
            const auto before = blocksGood (a);
            ASSERT_TRUE (zvktest::pumpUntil ([&] { return blocksGood (a) > before + 1; }, 10000));
            EXPECT_FALSE (quit);
            EXPECT_FALSE (content->getQuitBanner().isVisible());

            content->quitWhenUpdatesHaveEnded (true, quitNow);
            ASSERT_EQ (dialogs.pendingQuestions.size(), 1u);
            atQuit = blocksGood (a);
            dialogs.answer (true);
        }
        else
        {
            atQuit = blocksGood (a);
            content->quitWhenUpdatesHaveEnded (false, quitNow);
            EXPECT_TRUE (dialogs.pendingQuestions.empty());
        }

        // The window says what it waits for, and draws while it waits.
        auto& banner = content->getQuitBanner();
        EXPECT_TRUE (banner.isVisible());
        EXPECT_EQ (banner.getText(), "Quitting: waiting for 1 firmware update to reach a safe point...");
        EXPECT_FALSE (content->getDeviceView().isEnabled());

        const auto picture = content->createComponentSnapshot (content->getLocalBounds());
        zvktest::saveScreenshot (picture, juce::String ("quit-waiting-") + (c.fromTheWindow ? "window" : "signal"));
        EXPECT_EQ (picture.getPixelAt (5, MainContentComponent::toolbarHeight + 5), RemoteColours::navy);

        // Asked again meanwhile: nothing more.
        content->quitWhenUpdatesHaveEnded (true, quitNow);
        EXPECT_TRUE (dialogs.pendingQuestions.empty());

        ASSERT_TRUE (zvktest::pumpUntil ([&] { return quit; }, 30000));
        EXPECT_LE (blocksGood (a), atQuit + 2);

        // Before the program goes: the end is logged, the row no longer updates, and the W9 has
        // been told to leave its update mode.
        ASSERT_TRUE (registry().getEventLog().waitUntilWritten());
        bool logged = false;

        if (auto root = juce::XmlDocument::parse (logFile))
            for (auto* device : root->getChildIterator())
                if (device->getStringAttribute ("MacAddress") == mac (c.host))
                    for (auto* entry : device->getChildWithTagNameIterator ("Log"))
                        logged = logged || entry->getStringAttribute ("Msg").startsWith ("Firmware update stopped after");

        EXPECT_TRUE (logged);
        EXPECT_FALSE (shown (c.host).hasProperty (DeviceUpdateProgress_RO));
        EXPECT_TRUE ((bool) shown (c.host)[DeviceUpdateFailed_RO]);
        EXPECT_EQ (updateModeRequests (a).back(), 0);
        EXPECT_TRUE (dialogs.messages().empty()) << ::testing::PrintToString (dialogs.messages());

        content.reset();
    }
}
