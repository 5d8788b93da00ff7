#include "W9EditorFixture.h"

#include "editors/w9/W9Editor.h"

using namespace zvktest;

namespace
{

/** The reads of one Upmix tick, in order. */
// clang-format off
const Requests upmixTick =
{
    "block 0", "block 1", "read 1024", "read 1025",
    "read 2", "read 3", "read 4", "read 5", "read 10", "read 8", "read 9", "read 11", "read 6",
    "read 12", "read 1", "read 7", "read 0",
};
// clang-format on

/** The reads of one Downmix tick; the ambience and LFE levels only while their switch is on. */
Requests downmixTick (bool ambience, bool lfe)
{
    Requests list { "block 0", "block 1", "read 1024", "read 1025", "read 259", "read 260", "read 261",
                    "read 257", "read 258", "read 265" };

    if (ambience)
        list.push_back ("read 262");

    list.push_back ("read 264");

    if (lfe)
        list.push_back ("read 263");

    list.push_back ("read 266");
    return list;
}

juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position, juce::Point<float> downAt, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, downAt, now, 1, dragged);
}
}

//==============================================================================
class W9MixerPageTest : public W9EditorTest
{
protected:
    void SetUp() override
    {
        W9EditorTest::SetUp();

        // Every page's timer stopped: the test alone decides when a tick runs.
        openQuiet();
        pumpFor (60);
        takeRequests();
    }

    W9Component& frame() { return editor->getComponent(); }
    UpmixComponent& upmix() { return dynamic_cast<UpmixComponent&> (frame().getPage (W9Component::upmixTab)); }
    DownmixComponent& downmix() { return dynamic_cast<DownmixComponent&> (frame().getPage (W9Component::downmixTab)); }

    /** The values of the parameter writes the device received, in order. */
    std::vector<float> writtenValues (int number)
    {
        settle();
        std::vector<float> values;

        for (auto& f : framesOf (sim))
            if (f[8] == 0x17 && (f[9] | (f[10] << 8)) == number)
                values.push_back (devsim::SimFrame::getFloat (f.data() + devsim::SimFrame::dataOffset));

        return values;
    }

    /** A user's click: the framework delivers it as a message. */
    static void click (juce::Button& button)
    {
        button.triggerClick();
        pumpFor (30);
    }
};

//==============================================================================
TEST_F (W9MixerPageTest, AnUpmixTickReadsInItsOrder)
{
    refreshNow (upmix());
    EXPECT_EQ (takeRequests(), upmixTick);
    EXPECT_EQ (violations (sim), 0);
}

TEST_F (W9MixerPageTest, ADownmixTickReadsTheSwitchedLevelsOnlyWhileTheirSwitchIsOn)
{
    const struct
    {
        float ambience, lfe;
        // clang-format off
    } cases[] = {
        { 0.0f, 0.0f }, { 1.0f, 0.0f }, { 0.0f, 1.0f }, { 1.0f, 1.0f }, { 0.0f, 0.0f },
    };
    // clang-format on

    auto& page = downmix();
    auto& ambienceKnob = page.getKnob (DownmixComponent::ambienceLevel);
    auto& lfeKnob = page.getKnob (DownmixComponent::lfeLevel);
    double ambienceShown = 0.0, lfeShown = 0.0;
    float level = -1.0f;

    for (auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "ambience " << c.ambience << ", lfe " << c.lfe);
        set (265, c.ambience);
        set (264, c.lfe);

        // New levels on the device every time: a switched-off level keeps what it last showed.
        set (262, level -= 1.0f);
        set (263, level - 0.5f);
        const auto ambienceOn = c.ambience > 0.0f, lfeOn = c.lfe > 0.0f;

        if (ambienceOn)
            ambienceShown = level;

        if (lfeOn)
            lfeShown = level - 0.5;

        refreshNow (page);
        EXPECT_EQ (takeRequests(), downmixTick (ambienceOn, lfeOn));

        EXPECT_EQ (ambienceKnob.isEnabled(), ambienceOn);
        EXPECT_FLOAT_EQ (ambienceKnob.getAlpha(), ambienceOn ? 1.0f : 0.2f);
        EXPECT_EQ (lfeKnob.isEnabled(), lfeOn);
        EXPECT_FLOAT_EQ (lfeKnob.getAlpha(), lfeOn ? 1.0f : 0.2f);
        EXPECT_EQ (page.getToggle (DownmixComponent::ambienceToggle).getToggleState(), ambienceOn);
        EXPECT_EQ (page.getToggle (DownmixComponent::lfeToggle).getToggleState(), lfeOn);
        EXPECT_NEAR (ambienceKnob.getValue(), ambienceShown, 1e-6);
        EXPECT_NEAR (lfeKnob.getValue(), lfeShown, 1e-6);
    }
}

//==============================================================================
TEST_F (W9MixerPageTest, TurningAKnobWritesEveryStepOnItsStep)
{
    const struct
    {
        const char* what;
        W9MixerPage* page;
        int knob, parameter;
        double step;
        // clang-format off
    } cases[] = {
        { "Direct Sound",      &upmix(),   UpmixComponent::directSound,    2,   0.1 },
        { "Width",             &upmix(),   UpmixComponent::width,          5,   1.0 },
        { "Centre Divergence", &upmix(),   UpmixComponent::centreDivergence, 6, 1.0 },
        { "LS/RS trim",        &upmix(),   UpmixComponent::lsrsTrim,       10,  0.1 },
        { "C level",           &downmix(), DownmixComponent::centreLevel,  260, 0.1 },
    };
    // clang-format on

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& knob = c.page->getKnob (c.knob);
        ASSERT_EQ (knob.getParameterNumber(), c.parameter);

        // A knob turns only once its value has been read.
        refreshNow (*c.page);
        takeRequests();

        // A circular drag from about ten o'clock to two o'clock and a little way back.
        const auto area = knob.getLookAndFeel().getSliderLayout (knob).sliderBounds.toFloat();
        const auto centre = area.getCentre();
        const auto radius = 0.4f * area.getHeight();
        auto at = [&] (float angle) { return centre + juce::Point<float> (radius * std::sin (angle), -radius * std::cos (angle)); };

        const auto start = at (-1.8f);
        std::vector<double> shown { knob.getValue() };
        knob.mouseDown (mouseAt (knob, start, start, false));

        if (knob.getValue() != shown.back())
            shown.push_back (knob.getValue());

        for (float angle = -1.8f; angle <= 1.8f; angle += 0.013f)
        {
            knob.mouseDrag (mouseAt (knob, at (angle), start, true));

            if (knob.getValue() != shown.back())
                shown.push_back (knob.getValue());
        }

        for (float angle = 1.8f; angle >= 1.0f; angle -= 0.02f)
        {
            knob.mouseDrag (mouseAt (knob, at (angle), start, true));

            if (knob.getValue() != shown.back())
                shown.push_back (knob.getValue());
        }

        knob.mouseUp (mouseAt (knob, at (1.0f), start, true));
        pumpFor (30);

        // One write per value the knob passed through, each exactly the float of a step.
        const auto written = writtenValues (c.parameter);
        ASSERT_EQ (written.size(), shown.size() - 1);
        ASSERT_GT (written.size(), 20u);

        for (size_t i = 0; i < written.size(); ++i)
        {
            const auto steps = std::round (shown[i + 1] / c.step);
            EXPECT_EQ (written[i], (float) (steps * c.step)) << "write " << i;
        }

        EXPECT_EQ (parameter (c.parameter), written.back());
        EXPECT_EQ (violations (sim), 0);
    }
}

TEST_F (W9MixerPageTest, TypingIntoAKnobsBoxWritesTheValueOnItsStep)
{
    // A knob takes a value only once its own has been read.
    refreshNow (upmix());
    takeRequests();

    auto& knob = upmix().getKnob (UpmixComponent::frontAmbience);
    juce::Label* box = nullptr;

    for (auto* child : knob.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            box = label;

    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getText(), "0.0");

    box->setText ("2.345", juce::sendNotificationSync);
    box->setText ("volume", juce::sendNotificationSync);   // no number: nothing changes
    box->setText ("-40", juce::sendNotificationSync);   // beyond the range: its end
    pumpFor (30);

    EXPECT_EQ (takeRequests(), Requests ({ "write 3 2.3", "write 3 -6" }));
    EXPECT_EQ (box->getText(), "-6.0");
}

//==============================================================================
TEST_F (W9MixerPageTest, FiveOneOffWritesZeroAndGreysTheLfeTrimWithinOneTick)
{
    auto& page = upmix();
    auto& fiveOne = page.getToggle (UpmixComponent::fiveOneToggle);
    auto& fiveZero = page.getToggle (UpmixComponent::fiveZeroToggle);
    auto& lfe = page.getKnob (UpmixComponent::lfeTrim);

    refreshNow (page);
    ASSERT_TRUE (fiveOne.getToggleState());
    ASSERT_TRUE (lfe.isEnabled());
    takeRequests();

    click (fiveOne);
    EXPECT_EQ (takeRequests(), Requests ({ "write 12 0" }));
    EXPECT_TRUE (fiveZero.getToggleState());   // the pair switches each other at once

    refreshNow (page);
    EXPECT_FALSE (fiveOne.getToggleState());
    EXPECT_FALSE (lfe.isEnabled());
    EXPECT_FLOAT_EQ (lfe.getAlpha(), 0.2f);
    takeRequests();

    click (fiveZero);
    EXPECT_EQ (takeRequests(), Requests ({ "write 12 1" }));
    EXPECT_TRUE (fiveOne.getToggleState());

    refreshNow (page);
    EXPECT_TRUE (lfe.isEnabled());
    EXPECT_FLOAT_EQ (lfe.getAlpha(), 1.0f);
}

TEST_F (W9MixerPageTest, EveryToggleWritesItsRuleAndThePairsFollowTheDevice)
{
    const struct
    {
        const char* what;
        W9MixerPage* page;
        int toggle, parameter;
        float before;   // the device's value before the click
        const char* write;
        int partner;   // the toggle that shows the other state of the same parameter, or -1
        // clang-format off
    } cases[] = {
        { "Upmix while on",        &upmix(),   UpmixComponent::upmixToggle,       1,   0.0f, "write 1 1",   UpmixComponent::matrixToggle },
        { "Matrix while off",      &upmix(),   UpmixComponent::matrixToggle,      1,   0.0f, "write 1 1",   UpmixComponent::upmixToggle },
        { "Matrix while on",       &upmix(),   UpmixComponent::matrixToggle,      1,   1.0f, "write 1 0",   UpmixComponent::upmixToggle },
        { "Bypass while off",      &upmix(),   UpmixComponent::bypassToggle,      0,   1.0f, "write 0 0",   -1 },
        { "Bypass while on",       &upmix(),   UpmixComponent::bypassToggle,      0,   0.0f, "write 0 1",   -1 },
        { "Lt/Rt while on",        &downmix(), DownmixComponent::ltRtToggle,      257, 0.0f, "write 257 1", DownmixComponent::loRoToggle },
        { "Lo/Ro while on",        &downmix(), DownmixComponent::loRoToggle,      257, 1.0f, "write 257 0", DownmixComponent::ltRtToggle },
        { "Adaptive Eq while off", &downmix(), DownmixComponent::adaptiveEqToggle, 258, 0.0f, "write 258 1", -1 },
        { "Ambience while on",     &downmix(), DownmixComponent::ambienceToggle,  265, 1.0f, "write 265 0", -1 },
        { "Lfe while off",         &downmix(), DownmixComponent::lfeToggle,       264, 0.0f, "write 264 1", -1 },
    };
    // clang-format on

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        set (c.parameter, c.before);
        refreshNow (*c.page);
        auto& toggle = c.page->getToggle (c.toggle);
        const auto wasOn = toggle.getToggleState();
        const auto partnerWasOn = c.partner >= 0 && c.page->getToggle (c.partner).getToggleState();
        takeRequests();

        click (toggle);
        EXPECT_EQ (takeRequests(), Requests ({ c.write }));
        EXPECT_NE (toggle.getToggleState(), wasOn);

        if (c.partner >= 0)
        {
            // Not switched locally: the next tick shows what the device made of it.
            EXPECT_EQ (c.page->getToggle (c.partner).getToggleState(), partnerWasOn);
            refreshNow (*c.page);
            EXPECT_NE (c.page->getToggle (c.partner).getToggleState(), partnerWasOn);
            EXPECT_NE (toggle.getToggleState(), c.page->getToggle (c.partner).getToggleState());
        }
    }

    // Switching the LFE in shows its level on the next tick.
    set (263, -8.8f);
    refreshNow (downmix());
    EXPECT_TRUE (downmix().getKnob (DownmixComponent::lfeLevel).isEnabled());
    EXPECT_DOUBLE_EQ (downmix().getKnob (DownmixComponent::lfeLevel).getValue(), -8.8);
}

TEST_F (W9MixerPageTest, TheRunningLampNeedsExactlyOne)
{
    const struct
    {
        float value;
        int state;
        // clang-format off
    } cases[] = {
        { 1.0f, LedComponent::on }, { 0.9f, LedComponent::fault }, { 1.9f, LedComponent::on },
        { 0.0f, LedComponent::fault }, { 2.0f, LedComponent::fault }, { -1.0f, LedComponent::fault },
        { std::numeric_limits<float>::quiet_NaN(), LedComponent::fault },
    };
    // clang-format on

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        set (7, c.value);
        set (266, c.value);
        refreshNow (upmix());
        refreshNow (downmix());
        EXPECT_EQ (upmix().getRunningLamp().getState(), c.state);
        EXPECT_EQ (downmix().getRunningLamp().getState(), c.state);
    }
}

TEST_F (W9MixerPageTest, TheRoutingsChooseTheMeteredChannels)
{
    // Every channel a level of its own, so that a meter tells which channel it shows.
    const float inputs[8] = { 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f };
    const float outputs[8] = { 0.95f, 0.85f, 0.75f, 0.65f, 0.55f, 0.45f, 0.35f, 0.25f };
    control ("levels 0 0 0.9 0.8 0.7 0.6 0.5 0.4 0.3 0.2");
    control ("levels 0 1 0.95 0.85 0.75 0.65 0.55 0.45 0.35 0.25");

    const struct
    {
        const char* what;
        W9MixerPage* page;
        int routingParameter;
        float routing;
        bool input;
        int firstChannel;   // counted from 1
        // clang-format off
    } cases[] = {
        { "upmix input 1",   &upmix(),   1024, 1.0f, true,  1 },
        { "upmix input 2",   &upmix(),   1024, 2.0f, true,  7 },
        { "upmix input 3",   &upmix(),   1024, 3.0f, true,  1 },
        { "upmix input 4",   &upmix(),   1024, 4.0f, true,  7 },
        { "upmix output 1",  &upmix(),   1025, 1.0f, false, 3 },
        { "upmix output 2",  &upmix(),   1025, 2.0f, false, 1 },
        { "upmix output 3",  &upmix(),   1025, 3.5f, false, 3 },
        { "upmix output 0",  &upmix(),   1025, 0.0f, false, 1 },
        { "downmix input 1", &downmix(), 1024, 1.0f, true,  3 },
        { "downmix input 2", &downmix(), 1024, 2.0f, true,  1 },
        { "downmix input 3", &downmix(), 1024, 3.0f, true,  3 },
        { "downmix output 2", &downmix(), 1025, 2.0f, false, 7 },
        { "downmix output 4", &downmix(), 1025, 4.0f, false, 7 },
        { "downmix output 1", &downmix(), 1025, 1.0f, false, 1 },
        { "downmix output 3", &downmix(), 1025, 3.0f, false, 1 },
    };
    // clang-format on

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        set (c.routingParameter, c.routing);
        refreshNow (*c.page);

        const auto count = c.input ? c.page->getNumInputMeters() : c.page->getNumOutputMeters();

        for (int n = 0; n < count; ++n)
        {
            const auto& meter = c.input ? c.page->getInputMeter (n) : c.page->getOutputMeter (n);
            const auto level = (c.input ? inputs : outputs)[c.firstChannel - 1 + n];
            EXPECT_FLOAT_EQ (meter.getLevel(), BargraphComponent::levelForAmplitude (level)) << "meter " << n + 1;
        }

        set (c.routingParameter, 1.0f);
    }
}

//==============================================================================
TEST_F (W9MixerPageTest, AFailedBlockReadChangesNothing)
{
    // Silent: block 0 goes unanswered. Closing after one request: block 0 is answered, block 1
    // finds the connection gone.
    for (const auto* fault : { "silent", "close-after:1" })
    {
        SCOPED_TRACE (fault);
        simulator.command ("fault 0 none");
        device = connectW9 (sim);
        frame().setDevice (device.get());

        for (int tab = 0; tab < W9Component::numTabs; ++tab)
            frame().getPage (tab).stopRefreshing();

        control ("levels 0 0 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5");
        control ("levels 0 1 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5");
        refreshNow (upmix());
        refreshNow (downmix());

        // Everything a whole tick would change now reads differently on the device: switches
        // flipped, knobs moved, both processors stopped.
        for (int p : { 0, 1, 2, 12, 257, 259, 264, 265 })
            set (p, parameter (p) == 0.0f ? 1.0f : 0.0f);

        set (5, 80.0f);
        set (7, 0.0f);
        set (266, 0.0f);

        control ("levels 0 0 1 1 1 1 1 1 1 1");
        control ("levels 0 1 1 1 1 1 1 1 1 1");

        auto snapshot = [] (W9MixerPage& page) {
            juce::StringArray state;

            for (int k = 0; k < page.getNumChildComponents(); ++k)
                if (auto* knob = dynamic_cast<W9Knob*> (page.getChildComponent (k)))
                    state.add (juce::String (knob->getValue()) + (knob->isEnabled() ? "e" : "d"));

            for (auto* child : page.getChildren())
                if (auto* toggle = dynamic_cast<juce::ToggleButton*> (child))
                    state.add (toggle->getToggleState() ? "on" : "off");

            for (int n = 0; n < page.getNumInputMeters(); ++n)
                state.add (juce::String (page.getInputMeter (n).getLevel()));

            for (int n = 0; n < page.getNumOutputMeters(); ++n)
                state.add (juce::String (page.getOutputMeter (n).getLevel()));

            state.add (juce::String (page.getRunningLamp().getState()));
            return state.joinIntoString (" ");
        };

        const auto upmixBefore = snapshot (upmix());
        const auto downmixBefore = snapshot (downmix());
        takeRequests();
        setFaults (sim, fault);

        refreshNow (upmix());
        refreshNow (downmix());

        EXPECT_EQ (snapshot (upmix()), upmixBefore);
        EXPECT_EQ (snapshot (downmix()), downmixBefore);
        const auto seen = takeRequests();
        ASSERT_FALSE (seen.empty());
        EXPECT_EQ (seen.front(), "block 0");
        EXPECT_TRUE (std::none_of (seen.begin(), seen.end(), [] (const std::string& r) { return r.rfind ("read", 0) == 0; }))
            << ::testing::PrintToString (seen);
    }
}

TEST_F (W9MixerPageTest, PollingNeverWrites)
{
    // Values that change under the pages between ticks, the switches and routings included.
    const std::pair<int, float> changes[] = { { 1, 1.0f }, { 12, 0.0f }, { 0, 0.0f }, { 2, 3.3f }, { 5, 99.0f }, { 257, 0.0f }, { 265, 1.0f }, { 264, 1.0f }, { 262, -2.0f }, { 1024, 4.0f }, { 1025, 2.0f }, { 7, 0.9f } };

    frame().setCurrentTabIndex (W9Component::upmixTab);
    ASSERT_TRUE (upmix().isRefreshing());
    EXPECT_EQ (upmix().getRefreshInterval(), 50);

    for (auto& change : changes)
    {
        set (change.first, change.second);
        pumpFor (60);
    }

    frame().setCurrentTabIndex (W9Component::downmixTab);
    ASSERT_FALSE (upmix().isRefreshing());
    ASSERT_TRUE (downmix().isRefreshing());

    for (auto& change : changes)
    {
        set (change.first, change.second > 0.0f ? 0.0f : 1.0f);
        pumpFor (60);
    }

    frame().setCurrentTabIndex (W9Component::statusTab);
    const auto list = takeRequests();

    EXPECT_GE (std::count (list.begin(), list.end(), "read 7"), 5);
    EXPECT_GE (std::count (list.begin(), list.end(), "read 266"), 5);
    EXPECT_TRUE (std::none_of (list.begin(), list.end(), [] (const std::string& r) { return r.rfind ("write", 0) == 0; }))
        << ::testing::PrintToString (list);
    EXPECT_EQ (violations (sim), 0);
}

//==============================================================================
TEST_F (W9MixerPageTest, KnobsAndTogglesAreSetUpAndPlacedFromThePageWidth)
{
    const struct
    {
        W9MixerPage* page;
        int knob;
        const char* name;
        double minimum, maximum, step;
        int parameter, x, y;
        const char* text;   // the text box at 0
        // clang-format off
    } knobs[] = {
        { &upmix(),   UpmixComponent::directSound,        "Direct Sound",       -6, 6,   0.1, 2,   15, 56,   "0.0" },
        { &upmix(),   UpmixComponent::frontAmbience,      "Front Ambience",     -6, 6,   0.1, 3,   145, 56,  "0.0" },
        { &upmix(),   UpmixComponent::rearAmbience,       "Rear Ambience",      -6, 6,   0.1, 4,   275, 56,  "0.0" },
        { &upmix(),   UpmixComponent::width,              "Width",              0, 100,  1.0, 5,   80, 169,  "0" },
        { &upmix(),   UpmixComponent::centreDivergence,   "Centre Divergence",  0, 100,  1.0, 6,   210, 169, "0" },
        { &upmix(),   UpmixComponent::lrTrim,             "LR",                 -6, 6,   0.1, 8,   390, 56,  "0.0" },
        { &upmix(),   UpmixComponent::centreTrim,         "Centre",             -6, 6,   0.1, 9,   520, 56,  "0.0" },
        { &upmix(),   UpmixComponent::lfeTrim,            "LFE",                -6, 6,   0.1, 11,  390, 169, "0.0" },
        { &upmix(),   UpmixComponent::lsrsTrim,           "LS/RS",              -6, 6,   0.1, 10,  520, 169, "0.0" },
        { &downmix(), DownmixComponent::lrLevel,          "L/R Downmix Level",  -12, 0,  0.1, 259, 137, 56,  "0.0" },
        { &downmix(), DownmixComponent::centreLevel,      "C Downmix Level",    -12, 0,  0.1, 260, 267, 56,  "0.0" },
        { &downmix(), DownmixComponent::lfeLevel,         "LFE Downmix Level",  -12, 0,  0.1, 263, 397, 56,  "0.0" },
        { &downmix(), DownmixComponent::lsrsLevel,        "Ls/Rs Downmix Level", -12, 0, 0.1, 261, 202, 169, "0.0" },
        { &downmix(), DownmixComponent::ambienceLevel,    "Ls/Rs Ambience Downmix Level", -12, 0, 0.1, 262, 332, 169, "0.0" },
    };
    // clang-format on

    for (auto& k : knobs)
    {
        SCOPED_TRACE (k.name);
        auto& knob = k.page->getKnob (k.knob);
        EXPECT_EQ (knob.getName(), k.name);
        EXPECT_EQ (knob.getMinimum(), k.minimum);
        EXPECT_EQ (knob.getMaximum(), k.maximum);
        EXPECT_EQ (knob.getInterval(), k.step);
        EXPECT_EQ (knob.getParameterNumber(), k.parameter);
        EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (k.x, k.y, 77, 77));
        EXPECT_EQ (knob.getTextFromValue (0.0), k.text);
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::Rotary);
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_TRUE (knob.isTextBoxEditable());
        EXPECT_EQ (knob.getTextBoxWidth(), 60);
        EXPECT_EQ (knob.getTextBoxHeight(), 16);
        EXPECT_TRUE (knob.isDoubleClickReturnEnabled());
        EXPECT_EQ (knob.getDoubleClickReturnValue(), 0.0);

        const auto arc = knob.getRotaryParameters();
        EXPECT_NEAR (arc.endAngleRadians - juce::MathConstants<float>::twoPi, 2.1f, 1e-5f);
        EXPECT_NEAR (juce::MathConstants<float>::twoPi - arc.startAngleRadians, 2.1f, 1e-5f);
        EXPECT_TRUE (arc.stopAtEnd);
    }

    // The knobs hang from the page's centre: a page 100 pixels wider moves them 50 to the right.
    upmix().setSize (711, 407);
    downmix().setSize (711, 407);
    EXPECT_EQ (upmix().getKnob (UpmixComponent::width).getX(), 130);
    EXPECT_EQ (upmix().getKnob (UpmixComponent::lsrsTrim).getX(), 570);
    EXPECT_EQ (downmix().getKnob (DownmixComponent::lrLevel).getX(), 187);
    EXPECT_EQ (upmix().getToggle (UpmixComponent::fiveZeroToggle).getX(), 576);   // toggles stay

    const struct
    {
        W9MixerPage* page;
        int toggle, x;
        const char* name;
        // clang-format off
    } toggles[] = {
        { &upmix(),   UpmixComponent::upmixToggle,        60,  "" },
        { &upmix(),   UpmixComponent::matrixToggle,       135, "" },
        { &upmix(),   UpmixComponent::bypassToggle,       210, "ALERT" },
        { &upmix(),   UpmixComponent::fiveOneToggle,      516, "" },
        { &upmix(),   UpmixComponent::fiveZeroToggle,     576, "" },
        { &downmix(), DownmixComponent::loRoToggle,       60,  "" },
        { &downmix(), DownmixComponent::ltRtToggle,       135, "" },
        { &downmix(), DownmixComponent::adaptiveEqToggle, 275, "" },
        { &downmix(), DownmixComponent::ambienceToggle,   440, "" },
        { &downmix(), DownmixComponent::lfeToggle,        585, "" },
    };
    // clang-format on

    for (auto& t : toggles)
    {
        auto& toggle = t.page->getToggle (t.toggle);
        EXPECT_EQ (toggle.getBounds(), juce::Rectangle<int> (t.x, 9, 11, 11)) << t.x;
        EXPECT_EQ (toggle.getName(), t.name);
        EXPECT_EQ (toggle.getButtonText(), "");
    }

    EXPECT_EQ (upmix().getRunningLamp().getBounds(), juce::Rectangle<int> (100, 325, 11, 11));
    EXPECT_EQ (downmix().getRunningLamp().getBounds(), juce::Rectangle<int> (100, 346, 11, 11));
    EXPECT_EQ (upmix().getInputMeter (1).getBounds(), juce::Rectangle<int> (216, 300, 12, 90));
    EXPECT_EQ (upmix().getOutputMeter (5).getBounds(), juce::Rectangle<int> (490, 300, 12, 90));
    EXPECT_EQ (downmix().getInputMeter (5).getBounds(), juce::Rectangle<int> (256, 300, 12, 90));
    EXPECT_EQ (downmix().getOutputMeter (1).getBounds(), juce::Rectangle<int> (450, 300, 12, 90));
}

TEST_F (W9MixerPageTest, InUpdateModeTheControlsWriteNothingAndTicksReadNothing)
{
    device->isInUpdateMode = true;

    upmix().getKnob (UpmixComponent::width).setValue (42.0, juce::sendNotificationSync);
    click (upmix().getToggle (UpmixComponent::matrixToggle));
    downmix().getKnob (DownmixComponent::lrLevel).setValue (-5.0, juce::sendNotificationSync);
    click (downmix().getToggle (DownmixComponent::adaptiveEqToggle));
    refreshNow (upmix());
    refreshNow (downmix());
    pumpFor (30);

    EXPECT_EQ (requests(), Requests());
}

//==============================================================================
TEST_F (W9MixerPageTest, AClickOnAKnobWritesNothingADragTurnsItFromWhereItStandsADoubleClickReturnsItToZero)
{
    // Real mouse events through the window, as a user's: the editor is on the desktop.
    editor->addToDesktop (0);
    editor->setVisible (true);
    frame().setCurrentTabIndex (W9Component::upmixTab);
    upmix().stopRefreshing();
    set (2, -1.5f);
    refreshNow (upmix());

    auto& knob = upmix().getKnob (UpmixComponent::directSound);
    ASSERT_DOUBLE_EQ (knob.getValue(), -1.5);
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);

    const auto area = knob.getLookAndFeel().getSliderLayout (knob).sliderBounds.toFloat();
    const auto centre = area.getCentre();
    const auto rim = 0.45f * area.getHeight();

    // A point on the knob at an angle (clockwise from twelve o'clock) and a radius, in the
    // window's coordinates.
    auto at = [&] (float angle, float radius) {
        return editor->getLocalPoint (&knob, centre + juce::Point<float> (radius * std::sin (angle), -radius * std::cos (angle)));
    };

    auto time = juce::Time::currentTimeMillis();
    auto press = [&] (juce::Point<float> p) { peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, time += 20); };
    auto release = [&] (juce::Point<float> p) { peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, juce::ModifierKeys(), 0.0f, 0.0f, time += 20); };
    auto moveTo = [&] (juce::Point<float> p) { peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, time += 20); };

    // clang-format off
    const struct
    {
        const char* what;
        std::function<void()> gesture;
        std::vector<float> written;   // what the device receives, in order
        double shown;
    } cases[] = {
        { "a click on the rim at eight o'clock",    [&] { press (at (-2.0f, rim)); release (at (-2.0f, rim)); },  {}, -1.5 },
        { "a click on the rim at three o'clock",    [&] { press (at (1.57f, rim)); release (at (1.57f, rim)); },  {}, -1.5 },
        { "a click at the centre",                  [&] { press (at (0.0f, 0.0f)); release (at (0.0f, 0.0f)); }, {}, -1.5 },
        { "a turn by about a tenth of the arc, started on the far side",
          [&] {
              press (at (2.5f, rim));

              for (int step = 1; step <= 12; ++step)
                  moveTo (at (2.5f + 0.035f * (float) step, rim));

              release (at (2.92f, rim));
          },
          { -1.4f, -1.3f, -1.2f, -1.1f, -1.0f, -0.9f, -0.8f, -0.7f, -0.6f, -0.5f, -0.4f, -0.3f }, -0.3 },
        { "a double click",                         [&] { press (at (-1.0f, rim)); release (at (-1.0f, rim)); press (at (-1.0f, rim)); release (at (-1.0f, rim)); },
          { 0.0f }, 0.0 },
    };
    // clang-format on

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        settle();
        clearRecords (sim);

        c.gesture();
        pumpFor (30);
        time += 1000;   // the next gesture's first press is no second click

        const auto written = writtenValues (2);
        ASSERT_EQ (written.size(), c.written.size()) << ::testing::PrintToString (written);

        for (size_t i = 0; i < written.size(); ++i)
            EXPECT_NEAR (written[i], c.written[i], 1e-5f) << "write " << i;

        EXPECT_NEAR (knob.getValue(), c.shown, 1e-9);
        EXPECT_NEAR (parameter (2), c.shown, 1e-5);
    }

    // The straight drags the knob's menu offers start from where the knob stands too.
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    clearRecords (sim);
    press (at (-2.0f, rim));
    release (at (-2.0f, rim));
    pumpFor (30);
    EXPECT_TRUE (writtenValues (2).empty());
    knob.setSliderStyle (juce::Slider::Rotary);

    EXPECT_EQ (violations (sim), 0);
    editor->removeFromDesktop();
}
