#include "registry/DeviceTree.h"
#include "support/TestHelpers.h"
#include "LoopbackUdp.h"

#include <gtest/gtest.h>


using namespace DeviceIds;

namespace
{
/** The "devices": a socket on the broadcast address that counts the requests reaching it. */
struct RequestCounter : public zvktest::LoopbackUdp
{
    using LoopbackUdp::LoopbackUdp;

    /** Requests that arrived since the last call. */
    int take() const
    {
        int n = 0;

        while (receive (20) == "D")
            ++n;

        return n;
    }
};

struct RegistryDiscoveryTest : public ::testing::Test
{
    zvktest::ScopedConfigFolder config;
    zvktest::FakeDialogs dialogs;
    RequestCounter devices { "127.0.0.93" };

    DeviceTree::Options options (bool broadcast = true) const
    {
        DeviceTree::Options o;
        o.discoveryPort = devices.port;
        o.broadcastAddress = devices.address;
        o.settings.doUdpBroadcast = broadcast;
        return o;
    }
};
}

//==============================================================================
TEST_F (RegistryDiscoveryTest, RequestGoesOutOnceOnTheFirstTick)
{
    DeviceTree tree (dialogs, options());
    ASSERT_NE (tree.getDiscovery(), nullptr);
    EXPECT_TRUE (tree.getDiscovery()->isOpen());

    ASSERT_TRUE (zvktest::pumpUntil ([&] { return tree.getDiscovery()->hasSentRequest(); }, 1000));
    zvktest::pumpFor (700);
    EXPECT_EQ (devices.take(), 1);
}

TEST_F (RegistryDiscoveryTest, BroadcastOffAtStartUpSendsNothingUntilSwitchedOnThenSearchesAtOnce)
{
    DeviceTree tree (dialogs, options (false));
    EXPECT_FALSE (tree.isBroadcastEnabled());
    zvktest::pumpFor (500);
    EXPECT_FALSE (tree.getDiscovery()->hasSentRequest());
    EXPECT_EQ (devices.take(), 0);

    tree.applySettings ({ true });
    EXPECT_TRUE (tree.isBroadcastEnabled());
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return tree.getDiscovery()->hasSentRequest(); }, 1000));
    zvktest::pumpFor (600);
    EXPECT_EQ (devices.take(), 1);

    // Off and on again asks the network again, once.
    tree.applySettings ({ false });
    zvktest::pumpFor (300);
    EXPECT_EQ (devices.take(), 0);
    tree.applySettings ({ true });
    zvktest::pumpFor (600);
    EXPECT_EQ (devices.take(), 1);
}

TEST_F (RegistryDiscoveryTest, SwitchingBroadcastOffPausesDiscoveryAndOnResumesIt)
{
    DeviceTree tree (dialogs, options());
    tree.applySettings ({ false });

    zvktest::pumpFor (600);
    EXPECT_FALSE (tree.getDiscovery()->hasSentRequest());
    EXPECT_EQ (devices.take(), 0);

    tree.applySettings ({ true });
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return tree.getDiscovery()->hasSentRequest(); }, 1000));
    zvktest::pumpFor (100);
    EXPECT_EQ (devices.take(), 1);
}

TEST_F (RegistryDiscoveryTest, ResetSendsTheRequestAgainWhileBroadcasting)
{
    dialogs.twoButtonAnswers = { true };
    DeviceTree tree (dialogs, options());
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return tree.getDiscovery()->hasSentRequest(); }, 1000));
    zvktest::pumpFor (100);
    ASSERT_EQ (devices.take(), 1);

    tree.askToResetDevices();
    ASSERT_EQ (dialogs.count ("question"), 1);

    zvktest::pumpFor (500);
    EXPECT_EQ (devices.take(), 1);
    EXPECT_TRUE (tree.getDiscovery()->hasSentRequest());
}

TEST_F (RegistryDiscoveryTest, ResetWithBroadcastOffSendsNothing)
{
    dialogs.twoButtonAnswers = { true };
    DeviceTree tree (dialogs, options());
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return tree.getDiscovery()->hasSentRequest(); }, 1000));

    tree.applySettings ({ false });
    tree.askToResetDevices();
    zvktest::pumpFor (500);

    EXPECT_TRUE (tree.getDiscovery()->hasSentRequest());
    zvktest::pumpFor (100);
    EXPECT_EQ (devices.take(), 1);   // the first request only
}

TEST_F (RegistryDiscoveryTest, TheRegistryOpensTheDaysLogAtStartUp)
{
    DeviceTree tree (dialogs, options());

    const auto expected = config.programFolder().getChildFile (EventLog::fileNameFor (juce::Time::getCurrentTime()));
    EXPECT_EQ (tree.getEventLog().getFile(), expected);
    EXPECT_TRUE (expected.existsAsFile());
    EXPECT_EQ (dialogs.count ("warning"), 0);
}
