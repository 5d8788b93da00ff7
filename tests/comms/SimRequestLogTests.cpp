#include "SimFixture.h"
#include "SimRequestLog.h"

using namespace zvktest;

namespace
{
struct SimRequestLogTest : public SimFixture
{
    std::string control (const std::string& line) { return simulator.command (line); }
};
}

TEST_F (SimRequestLogTest, NamesEachRequestInOrder)
{
    const auto d = addW9();
    auto w9 = connectW9 (d);
    clearRecords (d);

    float value = 0.0f;
    juce::uint8 block[W9Device::blockBytes];
    ASSERT_TRUE (w9->readParameter (1280, value));
    ASSERT_TRUE (w9->writeParameter (517, 3.0f));
    ASSERT_TRUE (w9->writeParameter (5, 37.5f));
    ASSERT_TRUE (w9->readParameterBlock (1, block));
    ASSERT_TRUE (awaitRequests (d, 4));

    EXPECT_EQ (control ("requests 0 3"), "ok 3\nwrite 517 3\nwrite 5 37.5\nblock 1");
    EXPECT_EQ (control ("requests 0 100"), "ok 4\nread 1280\nwrite 517 3\nwrite 5 37.5\nblock 1");
}

TEST_F (SimRequestLogTest, AnUpdateModeRequestSaysWhichWay)
{
    for (const bool enter : { true, false })
    {
        const auto d = addW9 (enter ? "w9" : "w9,update=1");
        auto w9 = connectW9 (d);
        clearRecords (d);

        ASSERT_TRUE (w9->setUpdateMode (enter));
        ASSERT_TRUE (awaitRequests (d, 1));
        EXPECT_EQ (control ("requests " + std::to_string (d) + " 1"), std::string ("ok 1\nset update mode ") + (enter ? "1" : "0"));
    }
}

TEST_F (SimRequestLogTest, LevelsCanBeHeldAndReleased)
{
    const auto d = addW9();
    auto w9 = connectW9 (d);
    juce::uint8 block[W9Device::blockBytes];

    EXPECT_EQ (control ("levels 0 1 0 0.25 0.5 1 2 0 0 -1"), "ok");
    ASSERT_TRUE (w9->readParameterBlock (1, block));

    const float held[] = { 0.0f, 0.25f, 0.5f, 1.0f, 2.0f, 0.0f, 0.0f, -1.0f };

    for (int n = 0; n < 8; ++n)
        EXPECT_EQ (W9Device::blockValue (block, n), held[n]) << n;

    EXPECT_EQ (control ("levels 0 1 auto"), "ok");
    ASSERT_TRUE (w9->readParameterBlock (1, block));
    EXPECT_NE (W9Device::blockValue (block, 1), 0.25f);

    for (const auto* bad : { "levels 0 2 auto", "levels 0 1 0.5", "levels 0 1", "levels 0 0 x auto" })
        EXPECT_EQ (control (bad).rfind ("error", 0), 0u) << bad;
}
