#include "SimFixture.h"

#include "comms/DeviceProbe.h"
#include <arpa/inet.h>
#include "support/TestHelpers.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace zvktest;

namespace
{
double millisecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

/** A port on loopback that nobody listens on. */
int closedPort()
{
    const auto fd = socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    bind (fd, reinterpret_cast<sockaddr*> (&a), sizeof (a));
    socklen_t size = sizeof (a);
    getsockname (fd, reinterpret_cast<sockaddr*> (&a), &size);
    ::close (fd);
    return ntohs (a.sin_port);
}
}

class Transport : public SimFixture
{};

TEST_F (Transport, ConnectsAndExchanges)
{
    const auto d = addW9();
    auto w9 = connectW9 (d);

    ASSERT_TRUE (w9->isConnected());
    EXPECT_TRUE (w9->readStatus());
    EXPECT_EQ (ZVKDevice::versionText (w9->getHardwareVersion()), "1.0.4");
    EXPECT_EQ (ZVKDevice::versionText (w9->getFirmwareVersion()), "2.3.17");
    EXPECT_FALSE (w9->isInUpdateMode);
}

TEST_F (Transport, RefusedConnectionLeavesTheTransportClosed)
{
    ZVKEthernetDevice transport ("127.0.0.1", "00-00-00-00-00-00", closedPort());
    EXPECT_FALSE (transport.isConnected());
    EXPECT_FALSE (transport.setReceiveTimeout (500));
    EXPECT_FALSE (transport.connect());
}

TEST_F (Transport, UnresolvableHostFailsToConnect)
{
    ZVKEthernetDevice transport ("not a host name", "", 9760);
    EXPECT_FALSE (transport.isConnected());
}

TEST_F (Transport, ConnectOnAConnectedTransportSendsNothing)
{
    const auto d = addW9();
    auto w9 = connectW9 (d);
    ASSERT_TRUE (w9->isConnected());
    ASSERT_TRUE (w9->readStatus());

    EXPECT_TRUE (w9->connect());
    EXPECT_TRUE (w9->readStatus());   // the same connection still answers

    EXPECT_EQ (simulator.getAcceptedConnections (d), 1);
    EXPECT_EQ (requestCount (d), 2);
}

TEST_F (Transport, FortyByteReplyFailsAndDisconnects)
{
    const auto d = addW9 ("w9,fault=short:40");
    auto w9 = connectW9 (d);

    float value = 1.0f;
    EXPECT_FALSE (w9->readParameter (1292, value));
    EXPECT_EQ (value, 0.0f);
    EXPECT_FALSE (w9->isConnected());
}

TEST_F (Transport, ReplyInTwoSegmentsFails)
{
    const auto d = addW9 ("w9,fault=split");
    auto w9 = connectW9 (d);

    juce::uint8 block[32];
    std::fill (std::begin (block), std::end (block), (juce::uint8) 0x55);

    EXPECT_FALSE (w9->readParameterBlock (0, block));
    EXPECT_FALSE (w9->isConnected());

    for (auto b : block)
        ASSERT_EQ (b, 0);
}

TEST_F (Transport, SilentDeviceFailsAfterTheReceiveTimeoutAndStaysDisconnected)
{
    const auto d = addW9 ("w9,fault=silent");
    auto w9 = connectW9 (d);
    ASSERT_TRUE (w9->isConnected());

    auto start = std::chrono::steady_clock::now();
    juce::uint8 block[32];
    EXPECT_FALSE (w9->readParameterBlock (1, block));
    const auto waited = millisecondsSince (start);

    EXPECT_GE (waited, 900.0);
    EXPECT_LT (waited, 3000.0);
    EXPECT_FALSE (w9->isConnected());
    EXPECT_EQ (std::count (std::begin (block), std::end (block), 0), 32);

    // The next request fails at once, without traffic.
    start = std::chrono::steady_clock::now();
    float value = 5.0f;
    EXPECT_FALSE (w9->readParameter (1292, value));
    EXPECT_EQ (value, 0.0f);
    EXPECT_LT (millisecondsSince (start), 100.0);
    EXPECT_EQ (requestCount (d), 1);
}

TEST_F (Transport, LateAnswerWithinTheTimeoutIsTaken)
{
    const auto d = addW9 ("w9,fault=late:300");
    auto w9 = connectW9 (d);

    float value = 0.0f;
    EXPECT_TRUE (w9->readParameter (1292, value));
    EXPECT_EQ (value, 1.0f);
    EXPECT_TRUE (w9->isConnected());
}

TEST_F (Transport, ReceiveTimeoutCanBeRaised)
{
    const auto d = addW9 ("w9,fault=late:1300");
    auto w9 = connectW9 (d);

    ASSERT_TRUE (w9->setReceiveTimeout (2500));
    EXPECT_TRUE (w9->readStatus());
    EXPECT_FALSE (w9->setReceiveTimeout (0));
}

TEST_F (Transport, MalformedReplyIsTakenAsData)
{
    const auto d = addW9 ("w9,fault=garbage");
    auto w9 = connectW9 (d);

    float value = 0.0f;
    EXPECT_TRUE (w9->readParameter (1292, value));
    EXPECT_TRUE (w9->isConnected());
    EXPECT_NE (w9->getComms().getReceiveFrame()[63], devsim::SimFrame::checksum (w9->getComms().getReceiveFrame().getData()));
}

TEST_F (Transport, AnswerToAWriteIsReadByTheNextExchange)
{
    const auto d = addW9 ("w9,fault=answer-writes");
    auto w9 = connectW9 (d);

    ASSERT_TRUE (w9->writeParameter (5, 77.0f));
    float value = 0.0f;
    ASSERT_TRUE (w9->readParameter (5, value));

    // The reply read was the device's answer to the write, not the value of parameter 5.
    EXPECT_EQ (w9->getComms().getReceiveFrame()[8], 0x17);
    EXPECT_EQ (value, 0.0f);

    ASSERT_TRUE (w9->readParameter (1292, value));
    EXPECT_EQ (w9->getComms().getReceiveFrame()[8], 0x18);
    EXPECT_EQ (value, 77.0f);   // the answer to the read of parameter 5
}

TEST_F (Transport, DeviceClosingTheConnectionFailsTheNextRequest)
{
    const auto d = addW9 ("w9,fault=close-after:2");
    auto w9 = connectW9 (d);

    EXPECT_TRUE (w9->readStatus());
    EXPECT_TRUE (w9->readStatus());

    // The device has closed; a write may still be accepted locally, the read then fails.
    float value = 0.0f;
    EXPECT_FALSE (w9->readParameter (1292, value));
    EXPECT_FALSE (w9->isConnected());

    // Writing to a closed peer must not raise SIGPIPE: reconnect, let it close, write twice.
    ASSERT_TRUE (w9->connect());
    EXPECT_TRUE (w9->readStatus());
    EXPECT_TRUE (w9->readStatus());
    std::this_thread::sleep_for (std::chrono::milliseconds (50));

    for (int i = 0; i < 3 && w9->isConnected(); ++i)
        w9->writeParameter (5, 1.0f);

    EXPECT_FALSE (w9->isConnected());
}

TEST_F (Transport, ProbeReadsTheModelCode)
{
    const auto w9 = addW9();
    const auto browser = addBrowser ("browser,model=XR12");

    juce::String model;
    EXPECT_TRUE (probeDeviceModel ("127.0.0.1", "", model, simulator.getTcpPort (w9)));
    EXPECT_EQ (model, "PLV2");
    EXPECT_TRUE (probeDeviceModel ("127.0.0.1", "", model, simulator.getTcpPort (browser)));
    EXPECT_EQ (model, "XR12");

    model = "kept";
    EXPECT_FALSE (probeDeviceModel ("127.0.0.1", "", model, closedPort()));
    EXPECT_EQ (model, "kept");

    // The probe's connection is closed again.
    EXPECT_TRUE (zvktest::pumpUntil ([&] { return simulator.getOpenConnections (w9) == 0; }, 2000));
}

TEST_F (Transport, HostThatNeverCompletesTheHandshakeFailsAfterTheConnectLimit)
{
    // A listener whose accept queue is full drops further SYNs: a connect to it hangs.
    const auto listener = socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t size = sizeof (a);
    ASSERT_EQ (bind (listener, reinterpret_cast<sockaddr*> (&a), sizeof (a)), 0);
    ASSERT_EQ (listen (listener, 0), 0);
    ASSERT_EQ (getsockname (listener, reinterpret_cast<sockaddr*> (&a), &size), 0);

    std::vector<int> fillers;

    for (int i = 0; i < 3; ++i)
    {
        const auto fd = socket (AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect (fd, reinterpret_cast<sockaddr*> (&a), sizeof (a));
        fillers.push_back (fd);
    }

    std::this_thread::sleep_for (std::chrono::milliseconds (100));

    const auto start = std::chrono::steady_clock::now();
    ZVKEthernetDevice transport ("127.0.0.1", "", ntohs (a.sin_port));
    const auto waited = millisecondsSince (start);

    EXPECT_FALSE (transport.isConnected());
    EXPECT_GE (waited, 4900.0);
    EXPECT_LT (waited, 8000.0);

    for (auto fd : fillers)
        ::close (fd);

    ::close (listener);
}
