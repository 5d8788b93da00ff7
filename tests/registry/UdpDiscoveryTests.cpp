#include "SimAnswerFlood.h"
#include "registry/UdpDiscovery.h"
#include "support/TestHelpers.h"
#include "LoopbackUdp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>


namespace
{
using zvktest::LoopbackUdp;

struct Received
{
    std::string bytes;
    int length = 0;
    bool terminated = false;
    juce::String sender;
};

class RecordingListener : public UdpRxListener
{
public:
    explicit RecordingListener (std::vector<juce::String>* order = nullptr, juce::String nameIn = {})
        : callOrder (order), name (std::move (nameIn)) {}

    void udpPacketReceived (const juce::uint8* data, int length, const juce::uint8* sender) override
    {
        packets.push_back ({ std::string (reinterpret_cast<const char*> (data), (size_t) length), length,
                             data[length] == 0,
                             juce::String::formatted ("%d.%d.%d.%d", sender[0], sender[1], sender[2], sender[3]) });

        if (callOrder != nullptr)
            callOrder->push_back (name);
    }

    std::vector<Received> packets;
    std::vector<juce::String>* callOrder;
    juce::String name;
};

/** Ticks until the listener has n packets (the datagram may need a moment on loopback). */
bool tickUntil (UdpDiscovery& discovery, const RecordingListener& listener, size_t n)
{
    for (int i = 0; i < 100 && listener.packets.size() < n; ++i)
    {
        discovery.tick();

        if (listener.packets.size() < n)
            ::usleep (10 * 1000);
    }

    return listener.packets.size() >= n;
}
}

//==============================================================================
TEST (UdpDiscovery, TestProgramsAreConfinedToLoopback)
{
    EXPECT_TRUE (UdpDiscovery::isConfinedToLoopback());
}

TEST (UdpDiscovery, FirstTickSendsTheOneByteRequestToTheBroadcastAddressAndPort)
{
    LoopbackUdp device ("127.0.0.9");
    ASSERT_TRUE (device.bound);

    // The "device" takes the discovery port on its own address, as the request's target.
    const int port = device.port;

    UdpDiscovery discovery (port, "127.0.0.9");
    ASSERT_TRUE (discovery.isOpen());
    EXPECT_EQ (discovery.getPort(), port);
    EXPECT_FALSE (discovery.hasSentRequest());

    discovery.tick();
    EXPECT_TRUE (discovery.hasSentRequest());
    EXPECT_EQ (device.receive(), "D");

    // Later ticks only listen.
    discovery.tick();
    discovery.tick();
    EXPECT_EQ (device.receive (200), "");

    discovery.resetRequest();
    EXPECT_FALSE (discovery.hasSentRequest());
    discovery.tick();
    EXPECT_EQ (device.receive(), "D");
}

TEST (UdpDiscovery, OwnRequestComesBackToTheSocketAsAOneByteDatagram)
{
    UdpDiscovery discovery (0, "127.0.0.1");
    ASSERT_TRUE (discovery.isOpen());
    ASSERT_NE (discovery.getPort(), 0);

    RecordingListener listener;
    discovery.addListener (&listener);

    discovery.tick();   // sends
    ASSERT_TRUE (tickUntil (discovery, listener, 1));
    EXPECT_EQ (listener.packets[0].bytes, "D");
    EXPECT_EQ (listener.packets[0].length, 1);
}

TEST (UdpDiscovery, EachTickHandsOnEveryWaitingDatagramInOrderWithTheSenderAddress)
{
    UdpDiscovery discovery (0, "127.0.0.250");
    RecordingListener listener;
    discovery.addListener (&listener);
    discovery.tick();   // the request goes to an address nobody listens on

    LoopbackUdp a ("127.0.0.7"), b ("127.0.0.8");
    ASSERT_TRUE (a.send (LoopbackUdp::discoveryReply ("00-1A-2B-3C-4D-01"), discovery.getPort()));
    ASSERT_TRUE (b.send (LoopbackUdp::discoveryReply ("00-1A-2B-3C-4D-02"), discovery.getPort()));

    // The reading thread takes both in (on a busy machine that can take a while).
    for (int i = 0; i < 500 && discovery.getNumWaiting() < 2; ++i)
        ::usleep (10 * 1000);

    EXPECT_EQ (listener.packets.size(), 0u);   // handed on by a tick only, on the ticking thread
    discovery.tick();
    ASSERT_EQ (listener.packets.size(), 2u);
    discovery.tick();
    EXPECT_EQ (listener.packets.size(), 2u);   // nothing waiting: nothing happens

    EXPECT_EQ (listener.packets[0].length, 36);
    EXPECT_TRUE (listener.packets[0].terminated);
    EXPECT_EQ (listener.packets[0].bytes.substr (17, 17), "00-1A-2B-3C-4D-01");
    EXPECT_EQ (listener.packets[0].sender, "127.0.0.7");
    EXPECT_EQ (listener.packets[1].sender, "127.0.0.8");
}

TEST (UdpDiscovery, BurstOfAThousandAnswersBetweenTwoTicksIsKeptWhole)
{
    UdpDiscovery discovery (0, "127.0.0.250");
    RecordingListener listener;
    discovery.addListener (&listener);
    discovery.tick();

    // All at once, as a plant answers one request, with no tick in between: the socket's
    // default buffer alone holds a few hundred of these.
    LoopbackUdp plant ("127.0.0.9");
    constexpr int numAnswers = 1000;

    for (int i = 0; i < numAnswers; ++i)
        ASSERT_TRUE (plant.send (LoopbackUdp::discoveryReply (juce::String::formatted ("02-5A-00-00-%02X-%02X", i / 256, i % 256).toStdString()),
                                 discovery.getPort()));

    ::usleep (300 * 1000);

    for (int i = 0; i < 50 && listener.packets.size() < (size_t) numAnswers; ++i)
    {
        discovery.tick();
        ::usleep (10 * 1000);
    }

    ASSERT_EQ (listener.packets.size(), (size_t) numAnswers);
    EXPECT_EQ (discovery.getNumDropped(), 0);

    for (int i = 0; i < numAnswers; ++i)
        ASSERT_EQ (listener.packets[(size_t) i].bytes.substr (17, 17),
                   juce::String::formatted ("02-5A-00-00-%02X-%02X", i / 256, i % 256).toStdString())
            << "in arrival order";
}

TEST (UdpDiscovery, AFloodIsHandedOnAtMostATicksShareAtATimeInOrderAndNothingIsLost)
{
    UdpDiscovery discovery (0, "127.0.0.250");
    RecordingListener listener;
    discovery.addListener (&listener);
    discovery.tick();

    constexpr int perTick = (int) UdpDiscovery::maxDatagramsPerTick;
    constexpr int numAnswers = 2 * perTick + 100;
    const auto macOf = [] (int i) { return juce::String::formatted ("02-5A-00-01-%02X-%02X", i / 256, i % 256).toStdString(); };

    LoopbackUdp host (zvktest::processLoopbackAddress (71));

    for (int i = 0; i < numAnswers; ++i)
    {
        ASSERT_TRUE (host.send (LoopbackUdp::discoveryReply (macOf (i)), discovery.getPort()));

        if (i % 500 == 499)
            ::usleep (5 * 1000);   // the socket's own buffer is not what this is about
    }

    for (int i = 0; i < 500 && discovery.getNumWaiting() < numAnswers; ++i)
        ::usleep (10 * 1000);

    ASSERT_EQ (discovery.getNumWaiting(), numAnswers);

    // clang-format off
    struct Tick { size_t handedOn; int stillWaiting; };
    const Tick ticks[] = {
        { (size_t) perTick,        numAnswers - perTick },
        { (size_t) (2 * perTick),  numAnswers - 2 * perTick },
        { (size_t) numAnswers,     0 },
        { (size_t) numAnswers,     0 },
    };
    // clang-format on

    for (const auto& t : ticks)
    {
        discovery.tick();
        EXPECT_EQ (listener.packets.size(), t.handedOn);
        EXPECT_EQ (discovery.getNumWaiting(), t.stillWaiting);
    }

    EXPECT_EQ (discovery.getNumDropped(), 0);

    for (int i = 0; i < (int) listener.packets.size(); ++i)
        ASSERT_EQ (listener.packets[(size_t) i].bytes.substr (17, 17), macOf (i)) << "in arrival order";
}

TEST (UdpDiscovery, DatagramsAreCutToFitTheBufferAndItsTerminator)
{
    // clang-format off
    struct Case { size_t sent; int handedOn; };
    // clang-format on
    const Case cases[] = { { 36, 36 }, { 254, 254 }, { 255, 255 }, { 256, 255 }, { 1400, 255 } };

    UdpDiscovery discovery (0, "127.0.0.250");
    RecordingListener listener;
    discovery.addListener (&listener);
    discovery.tick();

    LoopbackUdp device ("127.0.0.7");

    for (const auto& c : cases)
    {
        std::string bytes = LoopbackUdp::discoveryReply ("00-1A-2B-3C-4D-5E");
        bytes.resize (c.sent, 'x');
        ASSERT_TRUE (device.send (bytes, discovery.getPort()));

        const auto before = listener.packets.size();
        ASSERT_TRUE (tickUntil (discovery, listener, before + 1)) << c.sent;

        const auto& got = listener.packets.back();
        EXPECT_EQ (got.length, c.handedOn) << c.sent;
        EXPECT_TRUE (got.terminated) << c.sent;
        EXPECT_EQ (got.bytes, bytes.substr (0, (size_t) c.handedOn)) << c.sent;
    }
}

TEST (UdpDiscovery, ListenersAreCalledLastAddedFirstAndOnlyOnce)
{
    std::vector<juce::String> order;
    RecordingListener first (&order, "first"), second (&order, "second");

    UdpDiscovery discovery (0, "127.0.0.1");
    discovery.addListener (&first);
    discovery.addListener (&second);
    discovery.addListener (&first);

    discovery.tick();
    ASSERT_TRUE (tickUntil (discovery, first, 1));
    EXPECT_EQ (order, (std::vector<juce::String> { "second", "first" }));

    discovery.removeListener (&second);
    LoopbackUdp device ("127.0.0.7");
    ASSERT_TRUE (device.send ("hello", discovery.getPort()));
    ASSERT_TRUE (tickUntil (discovery, first, 2));
    EXPECT_EQ (second.packets.size(), 1u);
}

TEST (UdpDiscovery, PortThatCannotBeBoundLeavesAQuietObjectWithoutSocket)
{
    // A socket that does not allow sharing holds the port.
    const int holder = ::socket (AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    ASSERT_EQ (::bind (holder, reinterpret_cast<sockaddr*> (&local), sizeof (local)), 0);
    socklen_t length = sizeof (local);
    ::getsockname (holder, reinterpret_cast<sockaddr*> (&local), &length);

    {
        UdpDiscovery discovery (ntohs (local.sin_port), "127.0.0.1");
        EXPECT_FALSE (discovery.isOpen());

        RecordingListener listener;
        discovery.addListener (&listener);

        for (int i = 0; i < 5; ++i)
            discovery.tick();

        EXPECT_TRUE (listener.packets.empty());
    }

    ::close (holder);
}

TEST (UdpDiscovery, UnusableBroadcastAddressSendsNothingAndDiscoveryGoesOn)
{
    for (const char* address : { "not an address", "255.255.255.255", "10.1.2.3" })
    {
        UdpDiscovery discovery (0, address);
        RecordingListener listener;
        discovery.addListener (&listener);

        discovery.tick();
        EXPECT_TRUE (discovery.hasSentRequest()) << address;

        LoopbackUdp device ("127.0.0.7");
        ASSERT_TRUE (device.send (LoopbackUdp::discoveryReply ("00-1A-2B-3C-4D-5E"), discovery.getPort()));
        ASSERT_TRUE (tickUntil (discovery, listener, 1)) << address;
        EXPECT_EQ (listener.packets[0].length, 36) << address;   // not our own request
    }
}

TEST (UdpDiscovery, ClosingDuringAFloodFromThreeSendersDoesNotWaitForTheFloodToEnd)
{
    auto discovery = std::make_unique<UdpDiscovery> (0, "127.0.0.250");
    RecordingListener listener;
    discovery->addListener (&listener);
    discovery->tick();

    // Three hosts send answers as fast as they can, each for at most eight seconds.
    std::vector<std::unique_ptr<devsim::AnswerFlood>> floods;

    for (int s = 0; s < 3; ++s)
    {
        devsim::AnswerFlood::Options o;
        o.sources = { zvktest::processLoopbackAddress (70 + s) };
        o.target = "127.0.0.1";
        o.targetPort = discovery->getPort();
        o.answersPerSecond = 0;
        o.maxSeconds = 8.0;
        o.firstMacByte = 0x0a + s;
        floods.push_back (std::make_unique<devsim::AnswerFlood> (o));

        std::string error;
        ASSERT_TRUE (floods.back()->start (&error)) << error;
    }

    const auto sent = [&] {
        long long n = 0;

        for (auto& f : floods)
            n += f->getNumSent();

        return n;
    };

    const auto allRunning = [&] {
        for (auto& f : floods)
            if (! f->isRunning())
                return false;

        return true;
    };

    // The reader is well into the flood before the socket is closed.
    for (int i = 0; i < 300 && sent() < 50000; ++i)
        ::usleep (10 * 1000);

    ::usleep (200 * 1000);
    ASSERT_TRUE (allRunning());

    const auto closing = std::chrono::steady_clock::now();
    discovery.reset();
    const auto closeMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - closing).count();
    const auto floodStillRunning = allRunning();
    const auto sentBeforeTheEnd = sent();

    floods.clear();

    std::printf ("closed in %.0f ms, %lld answers sent by then\n", closeMs, sentBeforeTheEnd);
    EXPECT_TRUE (floodStillRunning) << "the close waited " << closeMs << " ms, until the flood had ended";
    EXPECT_LT (closeMs, 2000.0);
}
