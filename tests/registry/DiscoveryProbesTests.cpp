#include "registry/DiscoveryProbes.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** A DiscoveryProbes whose probes are held until the test finishes them. */
struct Probes
{
    explicit Probes (int maxInHand)
        : probes ([this] (const juce::String& ip, const juce::String& mac, std::function<void()> finished) { started.push_back ({ ip, mac, std::move (finished) }); },
                  [this] (const juce::String& ip, const juce::String& text, bool starts) { said.add (ip + ": " + text + (starts ? "" : " (end)")); },
                  maxInHand)
    {
    }

    struct Started
    {
        juce::String ip, mac;
        std::function<void()> finished;
    };

    /** Finishes the probe started for mac. */
    void finish (const juce::String& mac)
    {
        for (auto it = started.begin(); it != started.end(); ++it)
        {
            if (it->mac == mac)
            {
                auto finished = std::move (it->finished);
                started.erase (it);
                finished();
                return;
            }
        }

        ADD_FAILURE() << "no probe of " << mac;
    }

    std::vector<Started> started;
    juce::StringArray said;
    DiscoveryProbes probes;
};
}

//==============================================================================
TEST (DiscoveryProbesTest, OneAnswerPerSenderAndAtMostTheBoundAreInHandTheRestIsDropped)
{
    using Outcome = DiscoveryProbes::Outcome;

    // clang-format off
    struct Step { const char* finish; const char* ip; const char* mac; Outcome outcome; int inHand; long long dropped; };
    const Step steps[] = {
        { nullptr, "10.0.0.1", "02-00-00-00-00-01", Outcome::probed,  1, 0 },
        { nullptr, "10.0.0.1", "02-00-00-00-00-02", Outcome::dropped, 1, 1 },   // the same host again
        { nullptr, "10.0.0.2", "02-00-00-00-00-03", Outcome::probed,  2, 1 },
        { nullptr, "10.0.0.3", "02-00-00-00-00-04", Outcome::probed,  3, 1 },
        { nullptr, "10.0.0.4", "02-00-00-00-00-05", Outcome::dropped, 3, 2 },   // three in hand already
        { "02-00-00-00-00-01", "10.0.0.1", "02-00-00-00-00-06", Outcome::probed, 3, 2 },
        { "02-00-00-00-00-03", "10.0.0.4", "02-00-00-00-00-07", Outcome::probed, 3, 2 },
        { nullptr, "10.0.0.5", "02-00-00-00-00-08", Outcome::dropped, 3, 3 },
    };
    // clang-format on

    Probes p (3);
    int n = 0;

    for (const auto& s : steps)
    {
        SCOPED_TRACE (++n);

        if (s.finish != nullptr)
            p.finish (s.finish);

        EXPECT_EQ (p.probes.admit (s.ip, s.mac, 1000), s.outcome);
        EXPECT_EQ (p.probes.getNumInHand(), s.inHand);
        EXPECT_EQ (p.probes.getNumDropped(), s.dropped);
    }

    ASSERT_EQ (p.started.size(), 3u);
    EXPECT_EQ (p.started.back().ip, "10.0.0.4");
    EXPECT_EQ (p.started.back().mac, "02-00-00-00-00-07");
}

TEST (DiscoveryProbesTest, DroppingIsSaidOnceWhenItStartsAndOnceWithItsCountWhenItHasStopped)
{
    Probes p (1);
    ASSERT_EQ (p.probes.admit ("10.0.0.1", "02-00-00-00-01-01", 0), DiscoveryProbes::Outcome::probed);

    // A spell of dropping: said as it starts, with the first sender's address.
    for (int i = 0; i < 500; ++i)
        p.probes.admit ("10.0.0.2", juce::String::formatted ("02-00-00-00-02-%02X", i % 256), (juce::uint32) (10 * i));

    p.probes.noteDropped (20, 5000);
    ASSERT_EQ (p.said.size(), 1);
    EXPECT_TRUE (p.said[0].startsWith ("10.0.0.2: ")) << p.said[0];
    EXPECT_EQ (p.probes.getNumDropped(), 520);

    // Quiet for less than the quiet time: nothing more is said.
    p.probes.tick (5000 + DiscoveryProbes::quietMs - 1);
    EXPECT_EQ (p.said.size(), 1);

    // Then its end, with the count of the spell.
    p.probes.tick (5000 + DiscoveryProbes::quietMs);
    ASSERT_EQ (p.said.size(), 2);
    EXPECT_TRUE (p.said[1].contains ("520")) << p.said[1];
    p.probes.tick (5000 + 3 * DiscoveryProbes::quietMs);
    EXPECT_EQ (p.said.size(), 2);

    // A later spell is said again, and counted on its own.
    p.probes.admit ("10.0.0.3", "02-00-00-00-03-01", 40000);
    ASSERT_EQ (p.said.size(), 3);
    EXPECT_TRUE (p.said[2].startsWith ("10.0.0.3: ")) << p.said[2];
    p.probes.tick (40000 + DiscoveryProbes::quietMs);
    ASSERT_EQ (p.said.size(), 4);
    EXPECT_TRUE (p.said[3].contains (" 1 ")) << p.said[3];
    EXPECT_EQ (p.probes.getNumDropped(), 521);
}
