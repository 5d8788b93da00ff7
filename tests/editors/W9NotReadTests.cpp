#include "W9EditorFixture.h"

#include "editors/BargraphComponent.h"
#include "editors/LedComponent.h"
#include "editors/RestrictedLabel.h"
#include "editors/w9/W9Knob.h"

using namespace zvktest;

namespace
{
/** Where these tests leave the pictures they draw, for a person to look at. */
void savePicture (juce::Component& c, const juce::String& name)
{
    auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("editor-images");
    folder.createDirectory();
    auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (c.createComponentSnapshot (c.getLocalBounds()), out);
}

/** A lamp or toggle claims a state when anything fills its middle (a lit or grey lamp, a cross,
    a green square); one that shows "not read" leaves it empty.
*/
bool fillsItsMiddle (juce::Component& c)
{
    const auto image = c.createComponentSnapshot (c.getLocalBounds());
    return image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2).getAlpha() > 0;
}

juce::String textBoxOf (juce::Slider& knob)
{
    for (auto* child : knob.getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
            return box->getText();

    return {};
}

/** What a widget of a page says about the device, or empty text when it says nothing. */
juce::String claimOf (juce::Component& c)
{
    if (auto* knob = dynamic_cast<W9Knob*> (&c))
    {
        // A knob that can be turned claims the value it would be turned from.
        if (textBoxOf (*knob).isNotEmpty() || knob->isEnabled())
            return "knob " + knob->getName() + " at " + textBoxOf (*knob) + (knob->isEnabled() ? " (can be turned)" : "");
    }
    else if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&c))
    {
        if (fillsItsMiddle (*toggle) || toggle->isEnabled())
            return "toggle at " + toggle->getPosition().toString() + (toggle->isEnabled() ? " (can be clicked)" : "");
    }
    else if (auto* lamp = dynamic_cast<LedComponent*> (&c))
    {
        if (fillsItsMiddle (*lamp))
            return "lamp at " + lamp->getPosition().toString();
    }
    else if (auto* meter = dynamic_cast<BargraphComponent*> (&c))
    {
        if (meter->getLevel() > 0.0f)
            return "meter at " + meter->getPosition().toString();
    }
    else if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
    {
        if (box->getText().isNotEmpty())
            return "selector " + box->getName() + " shows " + box->getText();
    }
    else if (auto* name = dynamic_cast<RestrictedLabel*> (&c))
    {
        if (name->getText().isNotEmpty())
            return "name shows " + name->getText();
    }

    return {};
}

/** Everything a page's widgets say about the device. */
juce::StringArray claimsOf (juce::Component& page)
{
    juce::StringArray claims;

    for (auto* child : page.getChildren())
        if (const auto claim = claimOf (*child); claim.isNotEmpty())
            claims.add (claim);

    return claims;
}

/** A value that every page shows differently from 0.0 and from the widgets' first states. */
// clang-format off
const std::pair<int, float> deviceValues[] = {
    { 1280, 1.0f }, { 1289, 1.0f }, { 1292, 0.0f }, { 1293, 1.0f }, { 7, 1.0f }, { 266, 1.0f },
    { 517, 3.0f },
    { 0, 1.0f }, { 1, 1.0f }, { 2, 2.5f }, { 12, 1.0f },
    { 257, 1.0f }, { 260, -3.0f }, { 264, 1.0f }, { 263, -4.0f },
    { 771, 2.0f },
    { 1024, 3.0f }, { 1029, 1.0f }, { 1035, 0.0f },
};
// clang-format on
}

//==============================================================================
class W9NotReadTest : public W9EditorTest
{
protected:
    void SetUp() override
    {
        W9EditorTest::SetUp();

        for (auto& [number, value] : deviceValues)
            set (number, value);

        simulator.withDevice (sim, [] (devsim::SimulatedDevice& d) { d.setPresetName (1, "Evening News"); });
    }

    W9MixerPage& mixerPage (int tab) { return dynamic_cast<W9MixerPage&> (editor->getComponent().getPage (tab)); }

    /** A new connection to the device, bound to the open editor with every page's timer
        stopped; the requests it has made so far are counted.
    */
    int reconnectQuietly()
    {
        setFaults (sim, "none");
        clearRecords (sim);
        device = connectW9 (sim);
        auto& frame = editor->getComponent();
        frame.setDevice (device.get());

        for (int tab = 0; tab < W9Component::numTabs; ++tab)
            frame.getPage (tab).stopRefreshing();

        settle();
        return (int) requests().size();
    }
};

//==============================================================================
TEST_F (W9NotReadTest, EveryPageClaimsNothingUntilItsFirstReadComesBackFromALateW9)
{
    // The last request of each page's first read, and what the page must show once it is back.
    // A page is looked at while its first read is still out: at once for Signal Flow (whose
    // read is the first the W9 answers), else after some of the other pages' reads came back.
    const struct
    {
        int tab;
        const char* name;
        int lookAfterMs;
        const char* lastRead;
        std::function<void (W9Component&)> checkShown;
        // clang-format off
    } cases[] = {
        { W9Component::statusTab, "status", 300, "read 266", [this] (W9Component& f) {
              EXPECT_EQ (f.getStatusPage().getLamp (StatusComponent::metadataVREF).getState(), LedComponent::on);
              EXPECT_EQ (f.getStatusPage().getLamp (StatusComponent::supplyPSU1).getState(), LedComponent::fault);
              EXPECT_TRUE (fillsItsMiddle (const_cast<LedComponent&> (f.getStatusPage().getLamp (StatusComponent::supplyPSU2))));
          } },
        { W9Component::signalFlowTab, "signal-flow", 0, "read 517", [] (W9Component& f) {
              EXPECT_EQ (f.getSignalPage().getMode(), 3);
          } },
        { W9Component::upmixTab, "upmix", 300, "read 0", [this] (W9Component&) {
              auto& knob = mixerPage (W9Component::upmixTab).getKnob (UpmixComponent::directSound);
              EXPECT_EQ (textBoxOf (knob), "2.5");
              EXPECT_TRUE (knob.isEnabled());
              EXPECT_TRUE (mixerPage (W9Component::upmixTab).getToggle (UpmixComponent::matrixToggle).getToggleState());
          } },
        { W9Component::downmixTab, "downmix", 300, "read 266", [this] (W9Component&) {
              EXPECT_EQ (textBoxOf (mixerPage (W9Component::downmixTab).getKnob (DownmixComponent::centreLevel)), "-3.0");
              EXPECT_EQ (textBoxOf (mixerPage (W9Component::downmixTab).getKnob (DownmixComponent::lfeLevel)), "-4.0");
          } },
        { W9Component::presetsTab, "presets", 300, "name 8", [] (W9Component& f) {
              EXPECT_EQ (f.getPresetPage().getNameLabel (1).getText(), "Evening News");
              EXPECT_EQ (f.getPresetPage().getSelector (2).getText(), "GPI 2");
              EXPECT_TRUE (f.getPresetPage().getSelector (2).isEnabled());
          } },
        { W9Component::setupTab, "setup", 300, "read 1035", [] (W9Component& f) {
              EXPECT_EQ (f.getSetupPage().getSelector (SetupComponent::inputRouting).getSelectedId(), 3);
              EXPECT_EQ (f.getSetupPage().getDhcpLamp().getState(), LedComponent::on);
              EXPECT_EQ (f.getSetupPage().getBroadcastLamp().getState(), LedComponent::fault);
          } },
    };
    // clang-format on

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor.reset();
        ASSERT_TRUE (pumpUntil ([&] { return workers->getNumOutstanding() == 0; }, 5000));
        setFaults (sim, "late:60");
        clearRecords (sim);

        // As the program opens it: the page on screen polls on its own timer.
        auto& frame = open();
        editor->setSize (611, 436);
        frame.setCurrentTabIndex (c.tab);
        auto& page = frame.getPage (c.tab);
        ASSERT_TRUE (pumpUntil ([&] { return page.isReading(); }, 3000));
        pumpFor (c.lookAfterMs);

        const auto claims = claimsOf (page);
        savePicture (*editor, juce::String ("w9-") + c.name + "-not-read-yet");
        ASSERT_TRUE (page.isReading()) << "the page's first read came back before it was looked at";
        EXPECT_TRUE (claims.isEmpty()) << "before the page's first read came back: " << claims.joinIntoString ("; ");

        // The first whole read of the page, shown; then the page is left alone.
        ASSERT_TRUE (pumpUntil ([&] { return count (requests(), c.lastRead) > 0 && ! page.isReading(); }, 20000));
        page.stopRefreshing();
        settle();

        c.checkShown (frame);
        EXPECT_FALSE (claimsOf (page).isEmpty());
        savePicture (*editor, juce::String ("w9-") + c.name + "-read");
        EXPECT_EQ (violations (sim), 0);
    }
}

TEST_F (W9NotReadTest, AValueWhoseReadFailsShowsNotReadAndAnAnsweredOneStays)
{
    // The connection closes after `answered` requests of a tick: what they read stays shown,
    // the widget of a later read says nothing.
    const struct
    {
        int tab;
        const char* name;
        int answered;
        std::function<juce::Component&()> stillShown, notRead;
        // clang-format off
    } cases[] = {
        { W9Component::statusTab, "status: poll, blocks, input locks", 13,
          [this]() -> juce::Component& { return const_cast<LedComponent&> (editor->getComponent().getStatusPage().getLamp (StatusComponent::locked12)); },
          [this]() -> juce::Component& { return const_cast<LedComponent&> (editor->getComponent().getStatusPage().getLamp (StatusComponent::supplyPSU1)); } },
        { W9Component::upmixTab, "upmix: blocks, routings, three knobs", 7,
          [this]() -> juce::Component& { return mixerPage (W9Component::upmixTab).getKnob (UpmixComponent::directSound); },
          [this]() -> juce::Component& { return mixerPage (W9Component::upmixTab).getToggle (UpmixComponent::bypassToggle); } },
        { W9Component::upmixTab, "upmix: all but the bypass", 16,
          [this]() -> juce::Component& { return const_cast<LedComponent&> (mixerPage (W9Component::upmixTab).getRunningLamp()); },
          [this]() -> juce::Component& { return mixerPage (W9Component::upmixTab).getToggle (UpmixComponent::bypassToggle); } },
        { W9Component::downmixTab, "downmix: blocks, routings, two levels", 6,
          [this]() -> juce::Component& { return mixerPage (W9Component::downmixTab).getKnob (DownmixComponent::centreLevel); },
          [this]() -> juce::Component& { return const_cast<LedComponent&> (mixerPage (W9Component::downmixTab).getRunningLamp()); } },
        { W9Component::presetsTab, "presets: the first two", 4,
          [this]() -> juce::Component& { return editor->getComponent().getPresetPage().getNameLabel (1); },
          [this]() -> juce::Component& { return editor->getComponent().getPresetPage().getSelector (5); } },
        { W9Component::setupTab, "setup: the four selectors", 4,
          [this]() -> juce::Component& { return editor->getComponent().getSetupPage().getSelector (SetupComponent::inputRouting); },
          [this]() -> juce::Component& { return const_cast<LedComponent&> (editor->getComponent().getSetupPage().getDhcpLamp()); } },
    };
    // clang-format on

    // What the binding wrote back (the Setup page's boxes going from empty to the device's
    // values) is done before the first case counts requests.
    openQuiet();
    editor->setSize (611, 436);
    settle();
    pumpFor (60);
    settle();

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = reconnectQuietly();
        auto& frame = editor->getComponent();
        frame.setCurrentTabIndex (c.tab);
        auto& page = frame.getPage (c.tab);
        page.stopRefreshing();

        // A whole tick first: both widgets show what the device has.
        refreshNow (page);
        ASSERT_TRUE (claimOf (c.stillShown()).isNotEmpty());
        ASSERT_TRUE (claimOf (c.notRead()).isNotEmpty());
        const auto shownBefore = claimOf (c.stillShown());

        const auto tickSize = (int) requests().size() - before;
        setFaults (sim, "close-after:" + std::to_string (before + tickSize + c.answered));
        refreshNow (page);

        EXPECT_EQ (claimOf (c.stillShown()), shownBefore);
        EXPECT_EQ (claimOf (c.notRead()), juce::String());
        savePicture (*editor, "w9-failed-read-" + juce::String (c.tab) + "-" + juce::String (c.answered));

        // Nothing was written to make up for it.
        for (auto& entry : requests())
            EXPECT_NE (entry.rfind ("write", 0), 0u) << entry;
    }
}
