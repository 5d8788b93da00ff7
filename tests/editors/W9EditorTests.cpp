#include "W9EditorFixture.h"

#include <thread>

using namespace zvktest;

namespace
{
/** The reads of one Status refresh, in order: the device's own alarm poll, the two meter
    blocks, then the lamps with the sync source fifth.
*/
// clang-format off
const Requests statusTick =
{
    "read 1292", "read 1293", "read 1289", "read 1026", "read 1285", "read 1286", "read 1287",
    "block 0", "block 1",
    "read 1280", "read 1281", "read 1282", "read 1283", "read 1026", "read 1284", "read 1285",
    "read 1286", "read 1287", "read 1288", "read 1296", "read 1297", "read 1289", "read 1290",
    "read 1291", "read 1292", "read 1293", "read 7", "read 266",
};
// clang-format on
}

//==============================================================================
TEST_F (W9EditorTest, TheFrameHasSixTabsInOrderAndTheEditorItsSize)
{
    auto& frame = open();

    const juce::StringArray names { "Status", "Signal Flow", "Upmix", "Downmix", "Presets", "Setup" };
    EXPECT_EQ (frame.getTabNames(), names);
    EXPECT_EQ (frame.getTabBarDepth(), 29);
    EXPECT_EQ (frame.getCurrentTabIndex(), 0);
    EXPECT_EQ (frame.findColour (juce::TabbedComponent::backgroundColourId), juce::Colour (0xffeeeeee));
    EXPECT_EQ (frame.getTabbedButtonBar().getTabBackgroundColour (3), juce::Colour (0xffd3d6da));
    EXPECT_NE (dynamic_cast<W9LookAndFeel*> (&frame.getLookAndFeel()), nullptr);
    ASSERT_EQ (frame.getTabImages().size(), 6);

    for (auto& image : frame.getTabImages())
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 611, 407));

    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 611, 436));
    EXPECT_EQ (frame.getBounds(), editor->getLocalBounds());
    EXPECT_TRUE (frame.isVisible());
}

TEST_F (W9EditorTest, WithoutADeviceTheFrameIsHiddenAndNothingIsSent)
{
    auto& frame = open (nullptr);
    clearRecords (sim);

    EXPECT_FALSE (frame.isVisible());
    pumpFor (450);

    frame.setCurrentTabIndex (W9Component::signalFlowTab);
    frame.getSignalPage().getModeSelector().setSelectedId (3, juce::sendNotificationSync);
    refreshNow (frame.getSignalPage());
    pumpFor (50);

    EXPECT_EQ (requests(), Requests());
    EXPECT_EQ (frame.getSignalPage().getMode(), 3);   // the page still follows the user's choice
}

TEST_F (W9EditorTest, BindingShowsTheDeviceModeAtOnce)
{
    set (517, 4.0f);
    auto& frame = openQuiet();

    // The binding read Signal Flow's mode, then the Presets page and last the Setup page; the
    // Status page reads only from its timer.
    Requests binding { "read 517" };

    for (int p = 1; p <= 8; ++p)
    {
        binding.push_back ("read " + std::to_string (769 + p));
        binding.push_back ("name " + std::to_string (p));
    }

    for (const auto* read : { "read 1024", "read 1025", "read 1026", "read 518", "read 1029", "read 1035" })
        binding.push_back (read);

    // The selection came with a notification: the mode goes back to the device once, after
    // the binding's reads.
    ASSERT_TRUE (pumpUntil ([&] { return count (requests(), "write 517 4") > 0; }, 3000));
    pumpFor (60);
    const auto list = takeRequests();
    ASSERT_GE (list.size(), binding.size());
    EXPECT_EQ (Requests (list.begin(), list.begin() + (std::ptrdiff_t) binding.size()), binding);
    EXPECT_EQ (count (list, "write 517 4"), 1) << ::testing::PrintToString (list);

    EXPECT_EQ (frame.getSignalPage().getMode(), 4);
    EXPECT_TRUE (frame.getSignalPage().getDiagram().getImage().isValid());
    EXPECT_EQ (frame.getSignalPage().getModeSelector().getText(), "Downmix with AutoDetect and CrossFade");
}

TEST_F (W9EditorTest, OnlyTheVisiblePageReadsAndALeftPageStops)
{
    auto& frame = open();
    pumpFor (100);
    takeRequests();

    EXPECT_TRUE (frame.getStatusPage().isRefreshing());
    EXPECT_FALSE (frame.getSignalPage().isRefreshing());

    frame.setCurrentTabIndex (W9Component::signalFlowTab);
    EXPECT_FALSE (frame.getStatusPage().isRefreshing());
    EXPECT_TRUE (frame.getSignalPage().isRefreshing());
    EXPECT_EQ (frame.getSignalPage().getRefreshInterval(), 1000);

    for (int tab = 0; tab < W9Component::numTabs; ++tab)
        EXPECT_EQ (frame.getPage (tab).isRefreshing(), tab == W9Component::signalFlowTab) << tab;

    // A Status tick may have begun before the switch; after it only Signal Flow reads.
    clearRecords (sim);
    ASSERT_TRUE (pumpUntil ([&] { return ! requests().empty(); }, 1500));
    pumpFor (150);
    EXPECT_EQ (requests(), Requests ({ "read 517" }));

    frame.setCurrentTabIndex (W9Component::statusTab);
    EXPECT_TRUE (frame.getStatusPage().isRefreshing());
    EXPECT_EQ (frame.getStatusPage().getRefreshInterval(), 200);
}

//==============================================================================
TEST_F (W9EditorTest, AStatusTickReadsInItsOrder)
{
    auto& status = openQuiet().getStatusPage();
    takeRequests();

    refreshNow (status);
    EXPECT_EQ (takeRequests(), statusTick);
}

TEST_F (W9EditorTest, StatusLampsFollowTheirRules)
{
    const struct
    {
        const char* what;
        std::vector<std::pair<int, float>> parameters;
        StatusComponent::Lamp lamp;
        int state;
        // clang-format off
    } cases[] = {
        { "lock exactly one half is off",        { { 1280, 0.5f } },                 StatusComponent::locked12,     LedComponent::fault },
        { "lock just above one half is on",      { { 1283, 0.5001f } },              StatusComponent::locked78,     LedComponent::on },
        { "internal source, INT unlocked",       { { 1026, 2.0f }, { 1286, 0.0f } }, StatusComponent::syncINT,      LedComponent::off },
        { "AES source, AES unlocked",            { { 1026, 1.0f }, { 1285, 0.0f } }, StatusComponent::syncAES,      LedComponent::fault },
        { "external source, AES unlocked",       { { 1026, 3.0f }, { 1285, 0.0f } }, StatusComponent::syncAES,      LedComponent::off },
        { "external source, EXT unlocked",       { { 1026, 3.9f }, { 1287, 0.0f } }, StatusComponent::syncEXT,      LedComponent::fault },
        { "AES source, EXT unlocked",            { { 1026, 1.0f }, { 1287, 0.0f } }, StatusComponent::syncEXT,      LedComponent::off },
        { "SRC on",                              { { 1284, 1.0f } },                 StatusComponent::syncSRC,      LedComponent::on },
        { "USB off is grey",                     { { 1297, 0.0f } },                 StatusComponent::controlUSB,   LedComponent::off },
        { "no video reference is a fault",       { { 1289, 0.0f } },                 StatusComponent::metadataVREF, LedComponent::fault },
        { "metadata in",                         { { 1290, 1.0f } },                 StatusComponent::metadataIN,   LedComponent::on },
        { "second supply down",                  { { 1293, 0.0f } },                 StatusComponent::supplyPSU2,   LedComponent::fault },
        { "upmixer stopped",                     { { 7, 0.0f } },                    StatusComponent::upmixRunning, LedComponent::fault },
        { "downmixer running",                   { { 266, 1.0f } },                  StatusComponent::downmixRunning, LedComponent::on },
    };
    // clang-format on

    auto& status = openQuiet().getStatusPage();

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        std::vector<std::pair<int, float>> before;

        for (auto& p : c.parameters)
        {
            before.push_back ({ p.first, parameter (p.first) });
            set (p.first, p.second);
        }

        refreshNow (status);
        EXPECT_EQ (status.getLamp (c.lamp).getState(), c.state);

        for (auto& p : before)
            set (p.first, p.second);
    }
}

TEST_F (W9EditorTest, StatusMetersShowBothBlocks)
{
    auto& status = openQuiet().getStatusPage();

    control ("levels 0 0 3.0 1.0 0.0 -0.5 0.0562 0.00316 0.5 1e-9");
    control ("levels 0 1 0 0 0 0 0 0 0 2.5");
    refreshNow (status);

    const float inputs[] = { 1.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.0f, BargraphComponent::levelForAmplitude (0.5f), 0.0f };

    for (int n = 0; n < StatusComponent::numMeters; ++n)
    {
        EXPECT_NEAR (status.getInputMeter (n).getLevel(), inputs[n], 0.01f) << "input " << n + 1;
        EXPECT_FLOAT_EQ (status.getOutputMeter (n).getLevel(), n == 7 ? 1.0f : 0.0f) << "output " << n + 1;
    }

    // Left to themselves the simulated levels move.
    control ("levels 0 0 auto");
    const auto before = status.getInputMeter (0).getLevel();
    ASSERT_TRUE (pumpUntil ([&] { status.refresh(); return status.getInputMeter (0).getLevel() != before; }, 2000));
}

TEST_F (W9EditorTest, AFailedStatusPollEndsTheTickAndKeepsTheLamps)
{
    auto& status = openQuiet().getStatusPage();
    set (1280, 0.0f);
    takeRequests();

    setFaults (sim, "silent");
    refreshNow (status);

    EXPECT_EQ (takeRequests(), Requests ({ "read 1292" }));
    EXPECT_EQ (status.getLamp (StatusComponent::locked12).getState(), LedComponent::on);   // its initial state
    EXPECT_EQ (status.getInputMeter (0).getLevel(), 0.0f);
}

TEST_F (W9EditorTest, APagesTicksAndAnotherThreadsPollsOfOneDeviceNeverInterleave)
{
    auto& status = openQuiet().getStatusPage();
    takeRequests();

    // The registry polls from its workers while the page reads on the editor's.
    constexpr int numPolls = 100, numTicks = 20;
    std::thread poller ([this] {
        for (int i = 0; i < numPolls; ++i)
            device->pollStatus();
    });

    for (int i = 0; i < numTicks; ++i)
    {
        status.refresh();
        pumpFor (2);
    }

    poller.join();
    refreshNow (status);

    // Every exchange whole and in its place: the log is nothing but whole ticks and whole polls.
    const auto list = takeRequests();
    const Requests poll (statusTick.begin(), statusTick.begin() + 7);
    size_t at = 0;
    int ticks = 0, polls = 0;

    const auto startsWith = [&list] (size_t from, const Requests& sequence) {
        return list.size() - from >= sequence.size() && std::equal (sequence.begin(), sequence.end(), list.begin() + (std::ptrdiff_t) from);
    };

    while (at < list.size())
    {
        if (startsWith (at, statusTick))
        {
            at += statusTick.size();
            ++ticks;
        }
        else if (startsWith (at, poll))
        {
            at += poll.size();
            ++polls;
        }
        else
        {
            FAIL() << "interleaved at request " << at << ": " << ::testing::PrintToString (Requests (list.begin() + (std::ptrdiff_t) at, list.end()));
        }
    }

    EXPECT_EQ (polls, numPolls);
    EXPECT_GE (ticks, 1);
    EXPECT_EQ (simulator.getViolationCount(), 0);
}

//==============================================================================
TEST_F (W9EditorTest, ChoosingAModeWritesItOnce)
{
    auto& signal = openQuiet().getSignalPage();
    pumpFor (60);
    takeRequests();

    signal.getModeSelector().setSelectedId (3, juce::sendNotificationSync);
    pumpFor (60);

    EXPECT_EQ (takeRequests(), Requests ({ "write 517 3" }));
    EXPECT_EQ (parameter (517), 3.0f);
    EXPECT_EQ (signal.getMode(), 3);
    EXPECT_TRUE (signal.getDiagram().getImage().isValid());
}

TEST_F (W9EditorTest, AModeChangedOnTheDeviceIsFollowedAndWrittenBackOnce)
{
    auto& frame = open();
    auto& signal = frame.getSignalPage();
    frame.setCurrentTabIndex (W9Component::signalFlowTab);
    pumpFor (60);
    takeRequests();

    control ("param 0 517 6");
    const auto changed = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (pumpUntil ([&] { return signal.getMode() == 6; }, 1500));
    EXPECT_LE (juce::Time::getMillisecondCounter() - changed, 1100u);
    EXPECT_EQ (signal.getModeSelector().getSelectedId(), 6);
    EXPECT_EQ (signal.getDiagram().getImage(), SignalComponent::diagramFor (6));

    // One more tick finds the mode it shows and stays quiet.
    pumpFor (1200);
    const auto list = requests();
    EXPECT_EQ (count (list, "write 517 6"), 1) << ::testing::PrintToString (list);
    EXPECT_EQ (list.size(), (size_t) count (list, "read 517") + 1);
}

TEST_F (W9EditorTest, ModesOutsideOneToSixLeaveTheSelectorAndDiagramAlone)
{
    set (517, 2.0f);
    auto& signal = openQuiet().getSignalPage();
    pumpFor (60);
    const auto diagram = signal.getDiagram().getImage();

    for (const float value : { 0.0f, 7.0f, -1.0f, 1e12f })
    {
        SCOPED_TRACE (value);
        set (517, value);
        takeRequests();

        refreshNow (signal);
        pumpFor (60);

        EXPECT_EQ (takeRequests(), Requests ({ "read 517" }));
        EXPECT_EQ (signal.getMode(), 2);
        EXPECT_EQ (signal.getModeSelector().getSelectedId(), 2);
        EXPECT_EQ (signal.getDiagram().getImage(), diagram);
    }
}

//==============================================================================
TEST_F (W9EditorTest, InUpdateModeNoPageReadsOrWrites)
{
    auto& frame = open();
    pumpFor (60);
    device->isInUpdateMode = true;
    takeRequests();

    for (int tab = 0; tab < W9Component::numTabs; ++tab)
    {
        frame.setCurrentTabIndex (tab);
        frame.getPage (tab).refresh();
    }

    frame.getSignalPage().getModeSelector().setSelectedId (5, juce::sendNotificationSync);
    frame.setCurrentTabIndex (W9Component::statusTab);
    pumpFor (450);

    EXPECT_EQ (requests(), Requests());
}

TEST_F (W9EditorTest, AReplacedDeviceObjectIsNeverCalled)
{
    auto& frame = open();
    ASSERT_TRUE (pumpUntil ([&] { return count (requests(), "block 1") >= 1; }, 1500));

    // The page's own write-back is still on its way when the object goes: the read it follows
    // has not even come back.
    set (517, 5.0f);
    frame.getSignalPage().refresh();
    device.reset();
    takeRequests();

    pumpFor (500);
    frame.setCurrentTabIndex (W9Component::signalFlowTab);
    refreshNow (frame.getSignalPage());
    frame.getSignalPage().getModeSelector().setSelectedId (1, juce::sendNotificationSync);
    pumpFor (100);

    EXPECT_EQ (frame.getDevice(), nullptr);
    EXPECT_EQ (requests(), Requests());

    // A new object for the same unit can be bound to the open editor.
    device = connectW9 (sim);
    frame.setDevice (device.get());
    EXPECT_TRUE (frame.isVisible());
    settle();
    EXPECT_EQ (count (requests(), "read 517"), 1);
}

TEST_F (W9EditorTest, ClosingTheWindowWhilePollingStopsEveryRead)
{
    auto window = std::make_unique<FloatingWindow> ("Studio W9", new W9Editor ({}, w9Node(), device.get(), workers.get()));
    ASSERT_TRUE (pumpUntil ([&] { return count (requests(), "block 1") >= 2; }, 2000));

    auto& status = dynamic_cast<W9Editor&> (*window->getEditor()).getComponent().getStatusPage();
    EXPECT_TRUE (status.isRefreshing());

    // A tick already out ends on its worker; nothing is asked after it.
    window.reset();
    ASSERT_TRUE (pumpUntil ([&] { return workers->getNumOutstanding() == 0; }, 3000));
    takeRequests();
    pumpFor (500);
    EXPECT_EQ (requests(), Requests());
}

//==============================================================================
TEST_F (W9EditorTest, EditorsOnThePagesAreReadable)
{
    auto& frame = open();
    frame.setCurrentTabIndex (W9Component::upmixTab);
    auto& page = frame.getPage (W9Component::upmixTab);

    juce::Label label;
    label.setEditable (true);
    label.setText ("Preset 1", juce::dontSendNotification);
    label.setBounds (10, 10, 120, 20);
    page.addAndMakeVisible (label);

    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    knob.setTextBoxIsEditable (true);
    knob.setBounds (10, 40, 77, 77);
    page.addAndMakeVisible (knob);

    auto contrast = [] (juce::Colour a, juce::Colour b) {
        const auto la = a.getPerceivedBrightness(), lb = b.getPerceivedBrightness();
        return std::abs (la - lb);
    };

    auto check = [&] (juce::Label& l, const char* what) {
        SCOPED_TRACE (what);
        l.showEditor();
        auto* textEditor = l.getCurrentTextEditor();
        ASSERT_NE (textEditor, nullptr);

        const auto background = textEditor->findColour (juce::TextEditor::backgroundColourId);
        const auto highlight = textEditor->findColour (juce::TextEditor::highlightColourId);
        const auto selectedField = background.overlaidWith (highlight);

        EXPECT_GT (contrast (textEditor->findColour (juce::TextEditor::textColourId), background), 0.5f);
        EXPECT_GT (contrast (textEditor->findColour (juce::TextEditor::highlightedTextColourId), selectedField), 0.5f);
        l.hideEditor (true);
    };

    check (label, "editable label");

    for (auto* child : knob.getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
            check (*box, "slider text box");

    page.removeChildComponent (&label);
    page.removeChildComponent (&knob);
}

//==============================================================================
TEST_F (W9EditorTest, ASlowOrSilentW9NeverHoldsTheWindow)
{
    const struct
    {
        const char* fault;
        Requests sent;
    } cases[] = {
        { "late:100", statusTick },
        { "silent", Requests ({ "read 1292" }) },
    };

    // Silent last: it leaves the connection closed.
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.fault);
        auto& status = openQuiet().getStatusPage();
        takeRequests();
        setFaults (sim, c.fault);

        status.refresh();
        ASSERT_TRUE (status.isReading());

        // A message posted after the tick runs while the tick's reads are still out.
        bool ran = false, readingWhenRan = false;
        juce::MessageManager::callAsync ([&] {
            ran = true;
            readingWhenRan = status.isReading();
        });

        ASSERT_TRUE (pumpUntil ([&] { return ran; }, 5000));
        EXPECT_TRUE (readingWhenRan);

        // The tick itself ends whole, in its order.
        settle();
        EXPECT_FALSE (status.isReading());
        EXPECT_EQ (takeRequests(), c.sent);
        EXPECT_EQ (simulator.getViolationCount(), 0);
    }
}

TEST_F (W9EditorTest, WritesAndReadsOfAllPagesKeepTheirOrderOnTheWire)
{
    set (1026, 1.0f);
    auto& frame = openQuiet();
    settle();
    takeRequests();
    setFaults (sim, "late:30");

    // A tick is out on the slow device while the user changes two things on other pages.
    frame.getStatusPage().refresh();
    frame.getSignalPage().getModeSelector().setSelectedId (3, juce::sendNotificationSync);
    frame.getSetupPage().getSelector (SetupComponent::audioSync).setSelectedId (3, juce::sendNotificationSync);
    frame.getSignalPage().refresh();

    auto expected = statusTick;
    expected.insert (expected.end(), { "write 517 3", "write 1026 3", "read 517" });
    EXPECT_EQ (takeRequests(), expected);
    EXPECT_EQ (frame.getSignalPage().getMode(), 3);
    EXPECT_EQ (simulator.getViolationCount(), 0);
}

TEST_F (W9EditorTest, AReadOutWhenTheUserWritesIsNotShownButReadAgain)
{
    set (517, 2.0f);
    auto& signal = openQuiet().getSignalPage();
    refreshNow (signal);
    ASSERT_EQ (signal.getMode(), 2);
    takeRequests();
    setFaults (sim, "late:50");

    // The tick reads 2; the user's 4 goes out after it. Shown, the 2 would be written back.
    signal.refresh();
    signal.getModeSelector().setSelectedId (4, juce::sendNotificationSync);
    settle();
    pumpFor (60);

    EXPECT_EQ (takeRequests(), Requests ({ "read 517", "write 517 4", "read 517" }));
    EXPECT_EQ (signal.getMode(), 4);
    EXPECT_EQ (parameter (517), 4.0f);
}
