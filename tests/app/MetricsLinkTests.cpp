// The desktop program's /metrics: off unless the setting "Serve Metrics" is turned on, served
// on loopback while it is on, closed when it is turned off, and a warning when the port is
// taken.
#include "app/MetricsLink.h"
#include "app/ZVKApplicationProperties.h"
#include "registry/DeviceTree.h"
#include "support/TestHelpers.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace DeviceIds;

namespace
{
/** GET path from 127.0.0.1:port; the whole answer, or "" when nothing listens (bounded, 5 s). */
std::string get (int port, const std::string& path = "/metrics")
{
    const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons ((uint16_t) port);
    to.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    std::string got;

    if (::connect (fd, reinterpret_cast<sockaddr*> (&to), sizeof (to)) == 0)
    {
        const auto request = "GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
        ::send (fd, request.data(), request.size(), MSG_NOSIGNAL);

        for (int rounds = 0; rounds < 1000; ++rounds)
        {
            pollfd p { fd, POLLIN, 0 };

            if (::poll (&p, 1, 5000) <= 0)
                break;

            char buffer[4096];
            const auto n = ::recv (fd, buffer, sizeof (buffer), 0);

            if (n <= 0)
                break;

            got.append (buffer, (size_t) n);
        }
    }

    ::close (fd);
    return got;
}

struct MetricsLinkTest : public ::testing::Test
{
    zvktest::ScopedConfigFolder config;
    zvktest::FakeDialogs dialogs;
    ZVKApplicationProperties properties;
    DeviceTree registry { dialogs };
    juce::ValueTree settings = properties.getTree();

    juce::String stored (const juce::String& key)
    {
        properties.getUserSettings()->saveIfNeeded();

        if (auto xml = juce::parseXML (ZVKApplicationProperties::settingsFile()))
            for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
                if (e->getStringAttribute ("name") == key)
                    return e->getStringAttribute ("val");

        return "<absent>";
    }
};
}   // namespace

TEST_F (MetricsLinkTest, ServedOnlyWhileTheSettingIsOn)
{
    // Off at first start, and stored so, so that the preferences show its switch.
    ASSERT_TRUE (settings.hasProperty (ServeMetrics));
    EXPECT_FALSE ((bool) settings[ServeMetrics]);
    EXPECT_EQ (stored ("Serve Metrics"), "0");

    MetricsLink link (settings, registry, dialogs, "127.0.0.1:0");
    EXPECT_FALSE (link.isServing());
    EXPECT_EQ (link.getPort(), 0);

    settings.setProperty (ServeMetrics, true, nullptr);
    ASSERT_TRUE (link.isServing());
    const auto port = link.getPort();
    ASSERT_GT (port, 0);

    const auto answer = get (port);
    EXPECT_EQ (answer.rfind ("HTTP/1.1 200 OK", 0), 0u) << answer;
    EXPECT_NE (answer.find ("# TYPE zvk_device_up gauge"), std::string::npos) << answer;
    EXPECT_NE (answer.find ("zvk_devices{state=\"online\"} 0"), std::string::npos) << answer;
    EXPECT_EQ (get (port, "/").rfind ("HTTP/1.1 200 OK", 0), 0u);
    EXPECT_EQ (stored ("Serve Metrics"), "1");

    settings.setProperty (ServeMetrics, false, nullptr);
    EXPECT_FALSE (link.isServing());
    EXPECT_EQ (get (port), "");
    EXPECT_EQ (dialogs.count ("warning"), 0);
}

TEST_F (MetricsLinkTest, ATakenPortIsSaidOnceAndTriedAgainWhenTurnedOnAgain)
{
    // Another program on the port.
    const int other = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    ASSERT_EQ (::bind (other, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
    ASSERT_EQ (::listen (other, 4), 0);
    socklen_t length = sizeof (address);
    ::getsockname (other, reinterpret_cast<sockaddr*> (&address), &length);
    const auto taken = "127.0.0.1:" + std::to_string (ntohs (address.sin_port));

    settings.setProperty (ServeMetrics, true, nullptr);
    MetricsLink link (settings, registry, dialogs, taken);
    EXPECT_FALSE (link.isServing());
    ASSERT_EQ (dialogs.count ("warning"), 1);
    EXPECT_EQ (dialogs.shown.back().title, "Metrics Not Served");
    EXPECT_TRUE (dialogs.shown.back().message.contains (juce::String (taken)));

    // The user's choice stays; once the port is free, turning it off and on serves.
    EXPECT_TRUE ((bool) settings[ServeMetrics]);
    ::close (other);
    settings.setProperty (ServeMetrics, false, nullptr);
    settings.setProperty (ServeMetrics, true, nullptr);
    EXPECT_TRUE (link.isServing());
    EXPECT_EQ (dialogs.count ("warning"), 1);
}
