#include "SimFixture.h"

#include "support/TestHelpers.h"

#include <arpa/inet.h>
#include <functional>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace zvktest;

namespace
{
/** A blocking client socket on loopback, closed on destruction. */
struct Socket
{
    explicit Socket (int type) : fd (socket (AF_INET, type | SOCK_CLOEXEC, 0)) {}
    ~Socket()
    {
        if (fd >= 0)
            ::close (fd);
    }

    bool connectTo (const std::string& address, int port)
    {
        const auto a = addressOf (address, port);
        return ::connect (fd, reinterpret_cast<const sockaddr*> (&a), sizeof (a)) == 0;
    }

    bool bindTo (const std::string& address, int port)
    {
        const auto a = addressOf (address, port);
        return ::bind (fd, reinterpret_cast<const sockaddr*> (&a), sizeof (a)) == 0;
    }

    int port() const
    {
        sockaddr_in a {};
        socklen_t size = sizeof (a);
        getsockname (fd, reinterpret_cast<sockaddr*> (&a), &size);
        return ntohs (a.sin_port);
    }

    /** Receives what arrives within timeoutMs (one receive). */
    std::vector<uint8_t> receive (int timeoutMs, std::string* sender = nullptr)
    {
        pollfd p { fd, POLLIN, 0 };

        if (poll (&p, 1, timeoutMs) <= 0)
            return {};

        std::vector<uint8_t> buffer (4096);
        sockaddr_in from {};
        socklen_t size = sizeof (from);
        const auto n = recvfrom (fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*> (&from), &size);
        buffer.resize (n > 0 ? (size_t) n : 0);

        if (sender != nullptr)
        {
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop (AF_INET, &from.sin_addr, text, sizeof (text));
            *sender = text;
        }

        return buffer;
    }

    std::string receiveAll (int timeoutMs)
    {
        std::string text;

        for (;;)
        {
            const auto part = receive (timeoutMs);

            if (part.empty())
                return text;

            text.append (part.begin(), part.end());
        }
    }

    static sockaddr_in addressOf (const std::string& address, int port)
    {
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons ((uint16_t) port);
        inet_pton (AF_INET, address.c_str(), &a.sin_addr);
        return a;
    }

    int fd;
};

devsim::SimFrame::Bytes goodRequest (uint8_t command, uint8_t length = 11)
{
    devsim::SimFrame::Bytes f {};
    f[0] = 0xFF;
    f[1] = length;
    f[6] = 0x02;
    f[8] = command;
    f[63] = devsim::SimFrame::checksum (f.data());
    return f;
}
}

//==============================================================================
TEST (SimFrame, ChecksEveryRuleOfARequest)
{
    struct Case
    {
        const char* what;
        std::function<void (devsim::SimFrame::Bytes&)> spoil;
        const char* expectedText;
    };

    // clang-format off
    const Case cases[] =
    {
        { "sound",              [] (auto&) {},                           nullptr },
        { "start byte",         [] (auto& f) { f[0] = 0xFE; },           "start byte" },
        { "length byte",        [] (auto& f) { f[1] = 12; },             "length byte" },
        { "model bytes",        [] (auto& f) { f[3] = 'P'; },            "model bytes" },
        { "byte 4",             [] (auto& f) { f[6] = 0x01; },           "byte 4" },
        { "unknown command",    [] (auto& f) { f[8] = 0x99; },           "unknown command" },
        { "unused argument",    [] (auto& f) { f[10] = 1; },             "unused argument" },
        { "padding",            [] (auto& f) { f[40] = 1; },             "after the payload" },
        { "data length",        [] (auto& f) { f[7] = 3; },              "data length" },
    };
    // clang-format on

    for (auto& c : cases)
    {
        auto frame = goodRequest (0x15);
        c.spoil (frame);
        frame[63] = devsim::SimFrame::checksum (frame.data());
        const auto problems = devsim::SimFrame::checkRequest (frame.data());

        if (c.expectedText == nullptr)
        {
            EXPECT_TRUE (problems.empty()) << c.what;
            continue;
        }

        ASSERT_FALSE (problems.empty()) << c.what;
        EXPECT_NE (problems.front().find (c.expectedText), std::string::npos) << c.what << ": " << problems.front();
    }

    auto badSum = goodRequest (0x15);
    badSum[63] ^= 1;
    const auto problems = devsim::SimFrame::checkRequest (badSum.data());
    ASSERT_EQ (problems.size(), 1u);
    EXPECT_NE (problems[0].find ("checksum"), std::string::npos);
}

class Simulator : public SimFixture
{};

TEST_F (Simulator, ReportsEveryViolationItReceives)
{
    const auto d = addW9();
    Socket client (SOCK_STREAM);
    ASSERT_TRUE (client.connectTo ("127.0.0.1", simulator.getTcpPort (d)));
    simulator.withDevice (d, [] (devsim::SimulatedDevice& s) { s.logViolations = false; });

    auto bad = goodRequest (0x15);
    bad[63] ^= 0x10;   // wrong checksum
    auto browserOnly = goodRequest (0x2A);   // not a W9 command
    auto good = goodRequest (0x15);

    for (auto* frame : { &bad, &browserOnly, &good })
        ASSERT_EQ (::send (client.fd, frame->data(), frame->size(), MSG_NOSIGNAL), 64);

    // The device answers all three (even the faulty ones) and counts two faults.
    size_t received = 0;

    for (int i = 0; i < 20 && received < 3 * 64; ++i)
        received += client.receive (200).size();

    EXPECT_EQ (received, 3u * 64u);
    EXPECT_EQ (violations (d), 2);

    const auto answer = simulator.command ("violations 0");
    EXPECT_EQ (answer.rfind ("ok 2 2\n", 0), 0u) << answer;
    EXPECT_NE (answer.find ("checksum"), std::string::npos);
    EXPECT_NE (answer.find ("not a command of a W9"), std::string::npos);
}

TEST_F (Simulator, FramesSplitAcrossSegmentsAreReassembled)
{
    const auto d = addW9();
    Socket client (SOCK_STREAM);
    ASSERT_TRUE (client.connectTo ("127.0.0.1", simulator.getTcpPort (d)));

    const auto frame = goodRequest (0x15);
    ASSERT_EQ (::send (client.fd, frame.data(), 10, MSG_NOSIGNAL), 10);
    std::this_thread::sleep_for (std::chrono::milliseconds (30));
    ASSERT_EQ (::send (client.fd, frame.data() + 10, 54, MSG_NOSIGNAL), 54);

    const auto reply = client.receive (1000);
    ASSERT_EQ (reply.size(), 64u);
    EXPECT_EQ (std::string (reply.begin() + 2, reply.begin() + 6), "PLV2");
    EXPECT_EQ (devsim::SimFrame::checksum (reply.data()), reply[63]);
    EXPECT_EQ (violations (d), 0);
}

TEST_F (Simulator, RefusedDeviceComesBackWhenTheFaultIsCleared)
{
    const auto d = addW9();
    auto w9 = connectW9 (d);
    ASSERT_TRUE (w9->isConnected());

    setFaults (d, "refuse");
    EXPECT_TRUE (pumpUntil ([&] { return simulator.getOpenConnections (d) == 0; }, 2000));
    EXPECT_FALSE (w9->readStatus());

    w9->disconnect();
    EXPECT_FALSE (w9->connect());

    setFaults (d, "no-refuse");
    EXPECT_TRUE (pumpUntil ([&] { return w9->connect(); }, 2000));
    EXPECT_TRUE (w9->readStatus());
}

TEST_F (Simulator, ServesTheBrowserDevicesWebPage)
{
    const auto d = addBrowser ("browser,name=<Edit> Suite");
    Socket client (SOCK_STREAM);
    ASSERT_TRUE (client.connectTo ("127.0.0.1", simulator.getHttpPort (d)));

    const std::string request = "GET / HTTP/1.1\r\nHost: device\r\n\r\n";
    ASSERT_EQ (::send (client.fd, request.data(), request.size(), MSG_NOSIGNAL), (ssize_t) request.size());

    const auto page = client.receiveAll (2000);
    EXPECT_EQ (page.rfind ("HTTP/1.0 200 OK\r\n", 0), 0u) << page;
    EXPECT_NE (page.find ("&lt;Edit&gt; Suite"), std::string::npos);
    EXPECT_NE (page.find ("Location"), std::string::npos);
}

TEST_F (Simulator, ControlLanguage)
{
    const auto d = addW9();

    EXPECT_EQ (simulator.command ("param 0 517 4"), "ok 4.000000");
    EXPECT_EQ (simulator.command ("fault 0 late:200 split"), "ok late:200 split");
    EXPECT_EQ (simulator.command ("fault 0 none"), "ok none");
    EXPECT_EQ (simulator.command ("fault 0 wobble").rfind ("error", 0), 0u);
    EXPECT_EQ (simulator.command ("fault 7 silent").rfind ("error", 0), 0u);
    EXPECT_EQ (simulator.command ("name 0 3"), "ok Preset 3");
    EXPECT_EQ (simulator.command ("list").rfind ("ok 1\n0 w9 PLV2 127.0.0.1:", 0), 0u);
    EXPECT_EQ (simulator.command ("bogus").rfind ("error", 0), 0u);
    juce::ignoreUnused (d);
}

TEST_F (Simulator, FlashCommandStaysInsideTheFlash)
{
    const auto d = addBrowser();
    const auto prefix = "flash " + std::to_string (d) + " ";

    EXPECT_EQ (simulator.command (prefix + "0 4"), "ok FF FF FF FF");

    // An address near the top of the number range must not wrap around the bounds check.
    for (const auto* range : { "0xFFFFFFFFFFFFFFFF 16", "0xFFFFFFFF 1", "0x7FFFFFFFFFFFFFFF 2" })
        EXPECT_EQ (simulator.command (prefix + range), "error beyond the end of flash") << range;
}

TEST_F (Simulator, ControlPortAnswersLines)
{
    devsim::DeviceSimulator::Options options = quietOptions();
    options.controlPort = 0;
    devsim::DeviceSimulator withControl (options);
    devsim::DeviceConfig config;
    config.tcpPort = 0;
    ASSERT_GE (withControl.addDevice (config), 0);
    ASSERT_TRUE (withControl.start());

    Socket client (SOCK_STREAM);
    ASSERT_TRUE (client.connectTo ("127.0.0.1", withControl.getControlPort()));
    const std::string lines = "alarm 0 psu1 off\nparam 0 1292\n";
    ASSERT_EQ (::send (client.fd, lines.data(), lines.size(), MSG_NOSIGNAL), (ssize_t) lines.size());

    std::string answer;

    for (int i = 0; i < 20 && std::count (answer.begin(), answer.end(), '\n') < 2; ++i)
    {
        const auto part = client.receive (200);
        answer.append (part.begin(), part.end());
    }

    EXPECT_EQ (answer, "ok\nok 0.000000\n");
}

//==============================================================================
class Discovery : public ::testing::Test
{
protected:
    devsim::DeviceSimulator::Options options;
    std::unique_ptr<devsim::DeviceSimulator> simulator;

    void startWith (const std::vector<std::string>& addresses)
    {
        simulator = std::make_unique<devsim::DeviceSimulator> (options);

        for (auto& a : addresses)
        {
            devsim::DeviceConfig config;
            config.address = a;
            config.tcpPort = 0;
            std::string error;
            ASSERT_GE (simulator->addDevice (config, &error), 0) << error;
        }

        std::string error;
        ASSERT_TRUE (simulator->start (&error)) << error;
    }

    void TearDown() override
    {
        if (simulator != nullptr)
            simulator->stop();
    }
};

TEST_F (Discovery, EachDeviceAnswersFromItsOwnAddressWithItsMacText)
{
    options.udpPort = 0;
    startWith ({ "127.0.0.2", "127.0.0.3" });

    Socket program (SOCK_DGRAM);
    ASSERT_TRUE (program.bindTo ("127.0.0.1", 0));

    const auto to = Socket::addressOf ("127.0.0.1", simulator->getUdpPort());
    ASSERT_EQ (sendto (program.fd, "D", 1, 0, reinterpret_cast<const sockaddr*> (&to), sizeof (to)), 1);

    std::map<std::string, std::string> answers;

    for (int i = 0; i < 2; ++i)
    {
        std::string sender;
        const auto reply = program.receive (2000, &sender);
        ASSERT_EQ (reply.size(), 36u);
        answers[sender] = std::string (reply.begin() + 17, reply.begin() + 34);
    }

    ASSERT_EQ (answers.size(), 2u);

    for (int i = 0; i < 2; ++i)
    {
        simulator->withDevice (i, [&] (devsim::SimulatedDevice& s) {
            EXPECT_EQ (answers[s.getConfig().address], s.getMac());
        });
    }

    // Anything but the one-byte request is ignored.
    ASSERT_EQ (sendto (program.fd, "DD", 2, 0, reinterpret_cast<const sockaddr*> (&to), sizeof (to)), 2);
    EXPECT_TRUE (program.receive (300).empty());
}

TEST_F (Discovery, RequestToOneDevicesAddressIsAnsweredByItAlone)
{
    options.udpAddress = "0.0.0.0";
    options.udpPort = 0;
    startWith ({ "127.0.0.2", "127.0.0.3" });

    Socket program (SOCK_DGRAM);
    ASSERT_TRUE (program.bindTo ("127.0.0.1", 0));

    const auto to = Socket::addressOf ("127.0.0.3", simulator->getUdpPort());
    ASSERT_EQ (sendto (program.fd, "D", 1, 0, reinterpret_cast<const sockaddr*> (&to), sizeof (to)), 1);

    std::string sender;
    EXPECT_EQ (program.receive (2000, &sender).size(), 36u);
    EXPECT_EQ (sender, "127.0.0.3");
    EXPECT_TRUE (program.receive (300).empty());
}

TEST_F (Discovery, DevicesAnnounceThemselvesToTheirTargets)
{
    Socket program (SOCK_DGRAM);
    ASSERT_TRUE (program.bindTo ("127.0.0.1", 0));

    options.udpPort = 0;
    options.announceTargets.push_back ({ "127.0.0.1", program.port() });
    startWith ({ "127.0.0.4" });

    std::string sender;
    EXPECT_EQ (program.receive (2000, &sender).size(), 36u);
    EXPECT_EQ (sender, "127.0.0.4");

    simulator->announceNow();
    EXPECT_EQ (program.receive (2000).size(), 36u);

    simulator->command ("fault 0 udp-silent");
    simulator->announceNow();
    EXPECT_TRUE (program.receive (300).empty());
}
