#include "W9EditorFixture.h"

using namespace zvktest;

namespace
{
/** The reads of one Presets refresh, in order: each preset's GPI assignment, then its name. */
Requests presetsTick()
{
    Requests list;

    for (int p = 1; p <= 8; ++p)
    {
        list.push_back ("read " + std::to_string (769 + p));
        list.push_back ("name " + std::to_string (p));
    }

    return list;
}

/** The eight assignment writes that follow a GPI choice, in order. */
Requests assignmentWrites (const std::array<int, 8>& gpis)
{
    Requests list;

    for (int p = 1; p <= 8; ++p)
        list.push_back ("write " + std::to_string (769 + p) + " " + std::to_string (gpis[(size_t) p - 1]));

    return list;
}

/** The requests of list that belong to the Presets page. */
Requests presetRequests (const Requests& list)
{
    Requests own;

    for (auto& entry : list)
        if (entry.rfind ("name ", 0) == 0 || entry.rfind ("read 77", 0) == 0 || entry.rfind ("write 7", 0) == 0)
            own.push_back (entry);

    return own;
}

// clang-format off
const Requests setupTick = { "read 1024", "read 1025", "read 1026", "read 518", "read 1029", "read 1035" };
// clang-format on
}

//==============================================================================
class W9PresetsTest : public W9EditorTest
{
protected:
    PresetComponent& openPresets()
    {
        auto& page = openQuiet().getPresetPage();
        pumpFor (30);
        takeRequests();
        return page;
    }

    void setName (int preset, const std::string& bytes)
    {
        simulator.withDevice (sim, [=] (devsim::SimulatedDevice& d) { d.setPresetName (preset, bytes); });
    }

    std::string nameOnDevice (int preset)
    {
        return onDevice (sim, [=] (devsim::SimulatedDevice& d) { return d.getPresetName (preset); });
    }

    /** Opens preset p's name editor and types text into it as keystrokes would. */
    juce::TextEditor& type (PresetComponent& page, int preset, const juce::String& text)
    {
        auto& label = page.getNameLabel (preset);

        if (! label.isBeingEdited())
            label.showEditor();

        auto* textEditor = label.getCurrentTextEditor();
        EXPECT_NE (textEditor, nullptr);
        textEditor->insertTextAtCaret (text);
        return *textEditor;
    }

    static void pressReturn (juce::TextEditor& textEditor)
    {
        textEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    }

    /** The editor on the desktop, so that a name editor holds the keyboard focus while the
        message loop runs (off screen, a label commits its editor at the first typed text).
    */
    W9Component& openOnDesktop()
    {
        auto& frame = open();
        editor->addToDesktop (0);
        editor->setVisible (true);
        return frame;
    }

    void TearDown() override
    {
        if (editor != nullptr && editor->isOnDesktop())
            editor->removeFromDesktop();

        W9EditorTest::TearDown();
    }
};

TEST_F (W9PresetsTest, BindingShowsTheInitialLayoutThenTheDeviceValues)
{
    // Without a device nothing has been read: blank names and blank selectors that cannot be
    // changed (a choice writes all eight assignments).
    PresetComponent unbound;

    for (int p = 1; p <= 8; ++p)
    {
        EXPECT_EQ (unbound.getNameLabel (p).getText(), "");
        EXPECT_EQ (unbound.getSelector (p).getText(), "");
        EXPECT_FALSE (unbound.getSelector (p).isEnabled());
        EXPECT_EQ (unbound.getSelector (p).getName(), "GPI1");
    }

    const juce::Point<int> anchors[] = { { 34, 60 }, { 174, 60 }, { 314, 60 }, { 454, 60 }, { 34, 240 }, { 174, 240 }, { 314, 240 }, { 454, 240 } };

    for (int p = 1; p <= 8; ++p)
    {
        const auto a = anchors[p - 1];
        EXPECT_EQ (unbound.getNameLabel (p).getBounds(), juce::Rectangle<int> (a.x, a.y, 120, 20)) << p;
        EXPECT_EQ (unbound.getGetButton (p).getBounds(), juce::Rectangle<int> (a.x + 24, a.y + 36, 32, 13)) << p;
        EXPECT_EQ (unbound.getSetButton (p).getBounds(), juce::Rectangle<int> (a.x + 64, a.y + 36, 32, 13)) << p;
        EXPECT_EQ (unbound.getSelector (p).getBounds(), juce::Rectangle<int> (a.x + 42, a.y + 65, 60, 18)) << p;
    }

    auto& selector = unbound.getSelector (1);
    ASSERT_EQ (selector.getNumItems(), 8);

    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (selector.getItemId (i), i + 1);
        EXPECT_EQ (selector.getItemText (i), i == 0 ? juce::String ("<none>") : "GPI " + juce::String (i));
    }

    // Binding reads the whole page once, in order.
    set (772, 6.0f);
    setName (1, "Morning News");
    open();
    settle();
    EXPECT_EQ (presetRequests (requests()), presetsTick());

    auto& page = editor->getComponent().getPresetPage();
    EXPECT_EQ (page.getNameLabel (1).getText(), "Morning News");
    EXPECT_EQ (page.getNameLabel (2).getText(), "Preset 2");   // the simulator's own default
    EXPECT_EQ (page.getSelector (3).getText(), "GPI 6");
    EXPECT_EQ (page.getAssignment (3), 6);
}

TEST_F (W9PresetsTest, SelectingTheTabShowsNamesAndAssignmentsAtOnce)
{
    auto& frame = openQuiet();
    auto& page = frame.getPresetPage();
    pumpFor (30);

    setName (2, "Drama");
    set (773, 5.0f);
    takeRequests();

    frame.setCurrentTabIndex (W9Component::presetsTab);

    // No message has run yet: the page asked for everything while becoming visible, not at its
    // first tick, and shows it as soon as it is back.
    EXPECT_TRUE (page.isReading());
    settle();
    EXPECT_EQ (page.getNameLabel (2).getText(), "Drama");
    EXPECT_EQ (page.getSelector (4).getText(), "GPI 5");
    EXPECT_EQ (takeRequests(), presetsTick());
    EXPECT_TRUE (page.isRefreshing());
    EXPECT_EQ (page.getRefreshInterval(), 1000);
}

TEST_F (W9PresetsTest, AGPIGivenToOnePresetIsTakenFromTheOtherAndAllEightAreWritten)
{
    set (770, 2.0f);
    set (771, 3.0f);
    auto& page = openPresets();
    ASSERT_EQ (page.getSelector (2).getText(), "GPI 3");

    // GPI 3 to preset 5 while preset 2 has it.
    page.getSelector (5).setSelectedId (4, juce::sendNotificationSync);

    EXPECT_EQ (page.getSelector (2).getText(), "<none>");
    EXPECT_EQ (page.getSelector (5).getText(), "GPI 3");
    EXPECT_EQ (page.getSelector (1).getText(), "GPI 2");
    pumpFor (60);
    EXPECT_EQ (takeRequests(), assignmentWrites ({ 2, 0, 0, 0, 3, 0, 0, 0 }));
    EXPECT_EQ (parameter (771), 0.0f);
    EXPECT_EQ (parameter (774), 3.0f);

    // "<none>" frees a GPI and takes nothing from anyone.
    page.getSelector (5).setSelectedId (1, juce::sendNotificationSync);
    pumpFor (60);
    EXPECT_EQ (takeRequests(), assignmentWrites ({ 2, 0, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ (page.getSelector (1).getText(), "GPI 2");
    EXPECT_EQ (violations (sim), 0);
}

TEST_F (W9PresetsTest, GetRecallsAndSetStoresThePreset)
{
    auto& page = openPresets();

    set (517, 4.0f);
    page.getSetButton (7).triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! requests().empty(); }, 1000));
    EXPECT_EQ (takeRequests(), Requests ({ "write 769 7" }));

    set (517, 2.0f);
    page.getGetButton (7).triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! requests().empty(); }, 1000));
    EXPECT_EQ (takeRequests(), Requests ({ "write 768 7" }));
    EXPECT_EQ (parameter (517), 4.0f);   // the stored setting came back
}

TEST_F (W9PresetsTest, TheNameEditorRefusesASixteenthCharacterAndForeignOnes)
{
    const struct
    {
        const char* typed;
        const char* kept;
        // clang-format off
    } cases[] = {
        { "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNO" },
        { "Late_News",        "LateNews" },
        { "Sport!",           "Sport" },
        { "Mix - 2 ok",       "Mix - 2 ok" },
    };
    // clang-format on

    auto& page = openPresets();

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        auto& textEditor = type (page, 1, c.typed);
        EXPECT_EQ (textEditor.getText(), c.kept);
        page.getNameLabel (1).hideEditor (true);
    }

    // Typed white on the box's dark field, with a dark grey selection.
    page.getNameLabel (1).showEditor();
    auto* textEditor = page.getNameLabel (1).getCurrentTextEditor();
    ASSERT_NE (textEditor, nullptr);
    EXPECT_EQ (textEditor->findColour (juce::TextEditor::textColourId), juce::Colours::white);
    EXPECT_EQ (textEditor->findColour (juce::TextEditor::highlightedTextColourId), juce::Colours::white);
    EXPECT_EQ (textEditor->findColour (juce::TextEditor::highlightColourId), juce::Colour (0xff555555));
    EXPECT_LT (textEditor->findColour (juce::TextEditor::backgroundColourId).getPerceivedBrightness(), 0.3f);
    page.getNameLabel (1).hideEditor (true);

    EXPECT_EQ (requests(), Requests());
}

TEST_F (W9PresetsTest, NameRepliesAreShownUpToTheirFirstZeroByte)
{
    const struct
    {
        std::string reply;
        const char* shown;
        // clang-format off
    } cases[] = {
        { "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP" },   // sixteen bytes, no terminator
        { "Evening",          "Evening" },
        { std::string ("Two\0Parts", 9), "Two" },
        { "",                 "" },
    };
    // clang-format on

    auto& page = openPresets();

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        setName (6, c.reply);
        refreshNow (page);
        EXPECT_EQ (page.getNameLabel (6).getText(), c.shown);
    }
}

TEST_F (W9PresetsTest, AConfirmedNameReachesTheDevice)
{
    auto& page = openPresets();

    pressReturn (type (page, 3, "Drama Mix"));
    pumpFor (60);

    EXPECT_FALSE (page.getNameLabel (3).isBeingEdited());
    EXPECT_EQ (takeRequests(), Requests ({ "write name 3" }));
    EXPECT_EQ (nameOnDevice (3), "Drama Mix");

    refreshNow (page);
    EXPECT_EQ (page.getNameLabel (3).getText(), "Drama Mix");
}

TEST_F (W9PresetsTest, TypingIsNotLostAcrossARefresh)
{
    auto& frame = openOnDesktop();
    auto& page = frame.getPresetPage();
    frame.setCurrentTabIndex (W9Component::presetsTab);
    pumpFor (30);

    auto& textEditor = type (page, 3, "Half typ");
    ASSERT_TRUE (page.getNameLabel (3).hasKeyboardFocus (true));
    setName (3, "Changed Elsewhere");
    setName (4, "Weather");
    set (772, 1.0f);
    takeRequests();

    // The page's own timer runs a refresh while the user types.
    ASSERT_TRUE (pumpUntil ([&] { return page.getNameLabel (4).getText() == "Weather"; }, 2500));
    EXPECT_EQ (page.getSelector (3).getText(), "GPI 1");
    ASSERT_TRUE (page.getNameLabel (3).isBeingEdited());
    ASSERT_EQ (page.getNameLabel (3).getCurrentTextEditor(), &textEditor);
    EXPECT_EQ (textEditor.getText(), "Half typ");

    textEditor.insertTextAtCaret ("ed");
    pressReturn (textEditor);
    pumpFor (60);
    EXPECT_EQ (nameOnDevice (3), "Half typed");

    refreshNow (page);
    EXPECT_EQ (page.getNameLabel (3).getText(), "Half typed");
}

TEST_F (W9PresetsTest, ARefusedKeySaysBesideTheNameWhatANameMayHold)
{
    auto& frame = openOnDesktop();
    auto& page = frame.getPresetPage();
    frame.setCurrentTabIndex (W9Component::presetsTab);
    page.stopRefreshing();
    settle();

    // The page's own words about names: a visible label that is none of the names.
    auto ruleShown = [&page]() -> juce::Label* {
        for (auto* child : page.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                if (dynamic_cast<RestrictedLabel*> (label) == nullptr && label->isVisible() && label->getText().contains ("A-Z"))
                    return label;

        return nullptr;
    };

    auto& name = page.getNameLabel (6);
    name.showEditor();
    auto* textEditor = name.getCurrentTextEditor();
    ASSERT_NE (textEditor, nullptr);
    textEditor->grabKeyboardFocus();
    auto* peer = editor->getPeer();

    // Typed key by key as the window gets the keys. Nothing is refused up to "Movie 5".
    auto typeKeys = [&] (const juce::String& keys) {
        for (int i = 0; i < keys.length(); ++i)
            peer->handleKeyPress (juce::KeyPress ((int) keys[i], juce::ModifierKeys(), keys[i]));
    };

    typeKeys ("Movie 5");
    pumpFor (30);
    EXPECT_EQ (ruleShown(), nullptr);

    typeKeys (".1 Night");
    pumpFor (30);
    ASSERT_EQ (name.getCurrentTextEditor(), textEditor);
    EXPECT_EQ (textEditor->getText(), "Movie 51 Night");   // the set is kept

    auto* rule = ruleShown();
    ASSERT_NE (rule, nullptr) << "a refused key says nothing";
    EXPECT_TRUE (rule->getText().contains ("0-9"));
    EXPECT_TRUE (rule->getText().contains ("15"));

    // Beside the name being typed, in front of the page, whole on it.
    EXPECT_LE (std::abs (rule->getY() - name.getBottom()), 4);
    EXPECT_TRUE (rule->getBounds().getHorizontalRange().intersects (name.getBounds().getHorizontalRange()));
    EXPECT_TRUE (page.getLocalBounds().contains (rule->getBounds()));
    EXPECT_EQ (page.getIndexOfChildComponent (rule), page.getNumChildComponents() - 1);

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("editor-images");
    folder.createDirectory();
    {
        juce::FileOutputStream out (folder.getChildFile ("w9-presets-name-refused.png"));
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (editor->createComponentSnapshot (editor->getLocalBounds()), out);
    }

    // Confirmed, the name goes to the device as typed; the words go with the editor.
    takeRequests();
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    pumpFor (60);
    EXPECT_FALSE (name.isBeingEdited());
    EXPECT_EQ (ruleShown(), nullptr);
    EXPECT_EQ (takeRequests(), Requests ({ "write name 6" }));
    EXPECT_EQ (nameOnDevice (6), "Movie 51 Night");

    // A sixteenth character is refused with the same words.
    name.showEditor();
    name.getCurrentTextEditor()->grabKeyboardFocus();
    typeKeys ("ABCDEFGHIJKLMNOP");
    pumpFor (30);
    EXPECT_EQ (name.getCurrentTextEditor()->getText(), "ABCDEFGHIJKLMNO");
    EXPECT_NE (ruleShown(), nullptr);

    // Escape drops the typing and the words.
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpFor (60);
    EXPECT_FALSE (name.isBeingEdited());
    EXPECT_EQ (ruleShown(), nullptr);
}

TEST_F (W9PresetsTest, EscapeOrControlWClosesTheEditorsWindowUnlessTheFocusedControlUsesTheKey)
{
    // The window as the program opens it; its close request clears the node's open flag.
    auto node = w9Node();
    node.setProperty (DeviceIds::DeviceOpen_RO, true, nullptr);
    auto window = std::make_unique<FloatingWindow> ("Studio W9", new W9Editor ({}, node, device.get(), workers.get()));
    auto& frame = dynamic_cast<W9Editor&> (*window->getEditor()).getComponent();
    settle();

    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);

    const struct
    {
        const char* what;
        std::function<void()> focus;
        juce::KeyPress key;
        bool closes, editing;   // the window asks to close; the name is still being typed
        // clang-format off
    } cases[] = {
        { "Escape on the tabs",          [&] { frame.setCurrentTabIndex (W9Component::statusTab); window->grabKeyboardFocus(); },
                                         juce::KeyPress (juce::KeyPress::escapeKey), true, false },
        { "Escape on a Setup selector",  [&] { frame.setCurrentTabIndex (W9Component::setupTab); frame.getSetupPage().getSelector (SetupComponent::audioSync).grabKeyboardFocus(); },
                                         juce::KeyPress (juce::KeyPress::escapeKey), true, false },
        { "Ctrl+W on a Setup selector",  [&] { frame.setCurrentTabIndex (W9Component::setupTab); frame.getSetupPage().getSelector (SetupComponent::audioSync).grabKeyboardFocus(); },
                                         juce::KeyPress ('w', juce::ModifierKeys::ctrlModifier, 0), true, false },
        { "Escape while typing a name",  [&] { frame.setCurrentTabIndex (W9Component::presetsTab); auto& l = frame.getPresetPage().getNameLabel (2); l.showEditor(); l.getCurrentTextEditor()->grabKeyboardFocus(); },
                                         juce::KeyPress (juce::KeyPress::escapeKey), false, false },
        { "Ctrl+W while typing a name",  [&] { frame.setCurrentTabIndex (W9Component::presetsTab); auto& l = frame.getPresetPage().getNameLabel (2); l.showEditor(); l.getCurrentTextEditor()->grabKeyboardFocus(); },
                                         juce::KeyPress ('w', juce::ModifierKeys::ctrlModifier, 0), true, true },
        { "w while typing a name",       [&] { frame.setCurrentTabIndex (W9Component::presetsTab); auto& l = frame.getPresetPage().getNameLabel (2); l.showEditor(); l.getCurrentTextEditor()->grabKeyboardFocus(); },
                                         juce::KeyPress ('w', {}, 'w'), false, true },
    };
    // clang-format on

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        node.setProperty (DeviceIds::DeviceOpen_RO, true, nullptr);
        c.focus();
        pumpFor (30);

        peer->handleKeyPress (c.key);
        pumpFor (60);

        EXPECT_EQ (! (bool) node[DeviceIds::DeviceOpen_RO], c.closes);
        EXPECT_EQ (frame.getPresetPage().getNameLabel (2).isBeingEdited(), c.editing);
        frame.getPresetPage().getNameLabel (2).hideEditor (true);
    }

    // Nothing typed reached the device: the name was never confirmed.
    pumpFor (60);
    for (auto& entry : takeRequests())
        EXPECT_NE (entry.rfind ("write name", 0), 0u) << entry;
}

TEST_F (W9PresetsTest, AnOpenMenuOrDialogHoldsTheRefreshBack)
{
    auto& frame = open();
    auto& page = frame.getPresetPage();
    frame.setCurrentTabIndex (W9Component::presetsTab);
    page.stopRefreshing();

    // A selector's menu, like a dialog, is the currently modal component while it is open. A real
    // menu closes itself under a bare X server once no window of the process has the focus, so a
    // modal component of the test's own stands in for it: the page asks the same of both.
    juce::Component menu;
    menu.setSize (100, 100);
    menu.enterModalState (false);
    ASSERT_EQ (juce::Component::getCurrentlyModalComponent(), &menu);

    set (771, 4.0f);
    setName (2, "Behind The Menu");
    takeRequests();

    // Held back since the binding: the page still shows nothing read.
    refreshNow (page);
    EXPECT_EQ (requests(), Requests());
    EXPECT_EQ (page.getSelector (2).getText(), "");
    EXPECT_EQ (page.getNameLabel (2).getText(), "");

    menu.exitModalState (0);
    ASSERT_TRUE (pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 1000));

    refreshNow (page);
    EXPECT_EQ (takeRequests(), presetsTick());
    EXPECT_EQ (page.getSelector (2).getText(), "GPI 4");
    EXPECT_EQ (page.getNameLabel (2).getText(), "Behind The Menu");
}

TEST_F (W9PresetsTest, TheSelectorsMenuIsModal)
{
    auto& frame = openOnDesktop();
    auto& page = frame.getPresetPage();
    frame.setCurrentTabIndex (W9Component::presetsTab);
    page.stopRefreshing();

    // What the test above stands in for: an open selector menu blocks the page.
    page.getSelector (2).showPopup();
    ASSERT_TRUE (pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }, 1000));
    EXPECT_TRUE (page.isCurrentlyBlockedByAnotherModalComponent());
    juce::PopupMenu::dismissAllActiveMenus();
}

//==============================================================================
class W9SetupTest : public W9EditorTest
{
protected:
    std::string w9Description() const override { return "w9,hw=2.0.11,fw=1.4.2"; }

    void SetUp() override
    {
        W9EditorTest::SetUp();
        ASSERT_TRUE (device->readInformation());
    }

    SetupComponent& openSetup()
    {
        auto& page = openQuiet().getSetupPage();
        pumpFor (60);
        takeRequests();
        return page;
    }

    static juce::String fieldsOf (const IPAddressComponent& address)
    {
        juce::StringArray texts;

        for (int i = 0; i < 4; ++i)
            texts.add (const_cast<IPAddressComponent&> (address).getField (i).getText());

        return texts.joinIntoString ("|");
    }
};

TEST_F (W9SetupTest, BindingShowsNetworkAndVersionsOnceAndRefreshes)
{
    auto& frame = openQuiet();
    auto& page = frame.getSetupPage();

    // The binding's one refresh: the Setup page is bound last, so its reads are the last ones
    // (the write-backs of what the pages showed come after them).
    settle();
    Requests reads;

    for (auto& r : requests())
        if (r.rfind ("write", 0) != 0)
            reads.push_back (r);

    ASSERT_GE (reads.size(), setupTick.size());
    EXPECT_EQ (Requests (reads.end() - (long) setupTick.size(), reads.end()), setupTick);
    EXPECT_EQ (page.getHardwareVersion().getText(), "2.0.11");
    EXPECT_EQ (page.getFirmwareVersion().getText(), "1.4.2");
    EXPECT_EQ (fieldsOf (page.getIPAddress()), "127|0|0|1");
    EXPECT_EQ (fieldsOf (page.getSubnetMask()), "255|255|255|0");
    EXPECT_EQ (page.getMacAddress().getText(), juce::String (onDevice (sim, [] (devsim::SimulatedDevice& d) { return d.getMac(); })));
    EXPECT_NEAR (page.getIPAddress().getAlpha(), 0.7f, 0.01f);
    EXPECT_NEAR (page.getSubnetMask().getAlpha(), 0.7f, 0.01f);

    // The versions and addresses are not asked for again by the page's ticks.
    takeRequests();
    refreshNow (page);
    EXPECT_EQ (takeRequests(), setupTick);
    EXPECT_EQ (page.getRefreshInterval(), 500);

    // The network-settings button only carries its tooltip.
    pumpFor (60);
    takeRequests();
    auto& button = page.getNetworkSettingsButton();
    EXPECT_EQ (button.getName(), "addDevice");
    EXPECT_EQ (button.getTooltip(), "Network Settings");
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (535, 160, 60, 30));
    button.triggerClick();
    pumpFor (60);
    EXPECT_EQ (requests(), Requests());
}

TEST_F (W9SetupTest, AChoiceWritesItsParameterOnce)
{
    const struct
    {
        SetupComponent::Selector selector;
        int id;
        const char* text;
        const char* write;
        // clang-format off
    } cases[] = {
        { SetupComponent::audioSync,        3, "External Clock - SRC Enabled",                                "write 1026 3" },
        { SetupComponent::inputRouting,     6, "Stereo // 5.1(Movie)(Left or L, Right or C, R, Ls, Rs, LFE)", "write 1024 6" },
        { SetupComponent::outputRouting,    4, "5.1(Movie) + Stereo(L, C, R, Ls, Rs, LFE, Left, Right)",      "write 1025 4" },
        { SetupComponent::silenceDetection, 3, "C + Ls and Rs",                                               "write 518 3" },
    };
    // clang-format on

    auto& page = openSetup();
    EXPECT_EQ (page.getSelector (SetupComponent::outputRouting).getNumItems(), 4);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        auto& box = page.getSelector (c.selector);
        box.setSelectedId (c.id, juce::sendNotificationSync);
        pumpFor (60);

        EXPECT_EQ (box.getText(), c.text);
        EXPECT_EQ (takeRequests(), Requests ({ c.write }));
        EXPECT_EQ (parameter (SetupComponent::parameterOf (c.selector)), (float) c.id);
    }

    EXPECT_EQ (violations (sim), 0);
}

TEST_F (W9SetupTest, ARoutingChangedOnTheDeviceIsFollowedAndWrittenBackOnce)
{
    auto& frame = open();
    auto& box = frame.getSetupPage().getSelector (SetupComponent::inputRouting);
    frame.setCurrentTabIndex (W9Component::setupTab);
    pumpFor (60);
    takeRequests();

    control ("param 0 1024 4");
    const auto changed = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (pumpUntil ([&] { return box.getSelectedId() == 4; }, 1500));
    EXPECT_LE (juce::Time::getMillisecondCounter() - changed, 650u);

    // Two more ticks find the value the box shows and stay quiet.
    pumpFor (1100);
    const auto list = requests();
    EXPECT_EQ (count (list, "write 1024 4"), 1) << ::testing::PrintToString (list);
    EXPECT_EQ (list.size(), (size_t) count (list, "write 1024 4") + setupTick.size() * (size_t) count (list, "read 1024"));
}

TEST_F (W9SetupTest, LampsShowOnOrTheCross)
{
    const struct
    {
        float dhcp, broadcast;
        int dhcpState, broadcastState;
        // clang-format off
    } cases[] = {
        { 0.0f, 1.0f,    LedComponent::fault, LedComponent::on },   // DHCP off: the cross, not grey
        { 1.0f, 0.0f,    LedComponent::on,    LedComponent::fault },
        { 0.5f, 0.5001f, LedComponent::fault, LedComponent::on },
    };
    // clang-format on

    auto& page = openSetup();

    for (auto& c : cases)
    {
        set (1029, c.dhcp);
        set (1035, c.broadcast);
        refreshNow (page);
        EXPECT_EQ (page.getDhcpLamp().getState(), c.dhcpState) << c.dhcp;
        EXPECT_EQ (page.getBroadcastLamp().getState(), c.broadcastState) << c.broadcast;
    }
}

TEST_F (W9SetupTest, AValueWithoutItemShowsAnEmptyBoxAndIsNotWrittenBack)
{
    auto& page = openSetup();
    auto& box = page.getSelector (SetupComponent::outputRouting);

    set (1025, 5.0f);
    refreshNow (page);
    pumpFor (60);

    EXPECT_EQ (box.getText(), "");
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (takeRequests(), setupTick);

    // Back to a real routing: shown, and written back once as any change from the device.
    set (1025, 2.0f);
    refreshNow (page);
    pumpFor (60);
    EXPECT_EQ (box.getSelectedId(), 2);
    EXPECT_EQ (count (takeRequests(), "write 1025 2"), 1);
}

TEST_F (W9SetupTest, AnUnansweringDeviceEmptiesTheBoxesAndShowsTheLampsNotReadWithoutWriting)
{
    auto& page = openSetup();
    set (1029, 1.0f);
    refreshNow (page);
    ASSERT_EQ (page.getDhcpLamp().getState(), LedComponent::on);
    takeRequests();

    setFaults (sim, "silent");
    refreshNow (page);
    pumpFor (60);

    for (auto s : { SetupComponent::inputRouting, SetupComponent::outputRouting, SetupComponent::audioSync,
                    SetupComponent::silenceDetection })
        EXPECT_EQ (page.getSelector (s).getText(), "") << s;

    // Neither lit nor crossed: nothing was read.
    EXPECT_TRUE (page.getDhcpLamp().isNotRead());
    EXPECT_TRUE (page.getBroadcastLamp().isNotRead());
    EXPECT_EQ (requests(), Requests ({ "read 1024" }));   // the connection closed with the first
}
