#include "SimFixture.h"

#include "support/TestHelpers.h"

using namespace zvktest;

namespace
{
class SimW9Settings : public SimFixture
{
protected:
    void SetUp() override
    {
        sim = addW9();
        simulator.withDevice (sim, [] (devsim::SimulatedDevice& d) { d.logViolations = false; });
        w9 = connectW9 (sim);
        ASSERT_TRUE (w9->isConnected());
    }

    float parameter (int number)
    {
        return onDevice (sim, [=] (devsim::SimulatedDevice& d) { return d.getParameter (number); });
    }

    /** Writes, then waits until the simulator has taken the frame. */
    void write (int number, float value)
    {
        const auto before = requestCount (sim);
        ASSERT_TRUE (w9->writeParameter (number, value));
        ASSERT_TRUE (awaitRequests (sim, before + 1));
    }

    int sim = -1;
    std::unique_ptr<W9EthernetDevice> w9;
};
}

TEST_F (SimW9Settings, SelectionsTakeOnlyTheirValues)
{
    const struct
    {
        int number;
        float value;
        bool taken;
        // clang-format off
    } cases[] = {
        { 1024, 6.0f, true },  { 1024, 7.0f, false }, { 1024, 0.0f, false },
        { 1025, 4.0f, true },  { 1025, 5.0f, false },
        { 1026, 3.0f, true },  { 1026, 2.5f, false },
        { 518,  1.0f, true },  { 518,  4.0f, false },
        { 770,  0.0f, true },  { 777,  7.0f, true },  { 773, 8.0f, false }, { 771, -1.0f, false },
        { 517,  9.0f, true },   // not checked here
    };
    // clang-format on

    for (auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.number) + " = " + std::to_string (c.value));
        const auto before = parameter (c.number);
        const auto violationsBefore = violations (sim);

        write (c.number, c.value);

        EXPECT_EQ (violations (sim) == violationsBefore, c.taken);
        EXPECT_EQ (parameter (c.number), c.taken ? c.value : before);
    }
}

TEST_F (SimW9Settings, PresetNamesAreSetAndListedByCommand)
{
    EXPECT_EQ (simulator.command ("presetname 0 3 Late Film  2"), "ok Late Film  2");
    EXPECT_EQ (simulator.command ("presetname 0 4 ABCDEFGHIJKLMNOPQRS"), "ok ABCDEFGHIJKLMNOP");
    EXPECT_EQ (simulator.command ("presetname 0 9 X").rfind ("error", 0), 0u);
    EXPECT_EQ (simulator.command ("param 0 772 5"), "ok 5.000000");

    const auto list = simulator.command ("presets 0");
    EXPECT_EQ (list.rfind ("ok 8\n1 gpi=0 name=Preset 1\n", 0), 0u) << list;
    EXPECT_NE (list.find ("\n3 gpi=5 name=Late Film  2\n"), std::string::npos) << list;

    // The name goes out as the device's reply to a name request.
    juce::uint8 name[16];
    ASSERT_TRUE (w9->readName (4, name));
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (name), 16), "ABCDEFGHIJKLMNOP");
}
