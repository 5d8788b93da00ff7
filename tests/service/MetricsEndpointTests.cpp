// The /metrics endpoint over real loopback sockets: what it serves and refuses, basic
// authentication, and hostile clients (slow headers, a huge request, a flood of connections)
// that must not keep a scrape from being served.
#include "service/MetricsEndpoint.h"

#include "base/JuceCore.h"

#include <arpa/inet.h>
#include <crypt.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{
/** A TCP client from a loopback address of its own choosing; every wait is bounded. */
struct Client
{
    int fd = -1;

    Client (int port, const char* from = "127.0.0.1")
    {
        fd = ::socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in local {};
        local.sin_family = AF_INET;
        ::inet_pton (AF_INET, from, &local.sin_addr);
        ::bind (fd, reinterpret_cast<sockaddr*> (&local), sizeof (local));

        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons ((uint16_t) port);
        ::inet_pton (AF_INET, "127.0.0.1", &to.sin_addr);
        connected = ::connect (fd, reinterpret_cast<sockaddr*> (&to), sizeof (to)) == 0;
    }

    ~Client()
    {
        if (fd >= 0)
            ::close (fd);
    }

    bool send (const std::string& data) { return ::send (fd, data.data(), data.size(), MSG_NOSIGNAL) == (ssize_t) data.size(); }

    /** Everything until the server closes or timeoutMs pass. */
    std::string readAll (int timeoutMs = 5000)
    {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        for (int rounds = 0; rounds < 100000; ++rounds)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - std::chrono::steady_clock::now()).count();

            if (left <= 0)
                break;

            pollfd p { fd, POLLIN, 0 };

            if (::poll (&p, 1, (int) left) <= 0)
                break;

            char buffer[8192];
            const auto n = ::recv (fd, buffer, sizeof (buffer), 0);

            if (n <= 0)
                break;

            got.append (buffer, (size_t) n);
        }

        return got;
    }

    bool connected = false;
};

std::string status (const std::string& response) { return response.substr (0, response.find ("\r\n")); }

std::string base64 (const std::string& in)
{
    return juce::Base64::toBase64 (in.data(), in.size()).toStdString();
}

std::string bcryptOf (const std::string& password)
{
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    crypt_gensalt_rn ("$2b$", 4, nullptr, 0, salt, sizeof (salt));
    crypt_data data {};
    return crypt_rn (password.c_str(), salt, &data, sizeof (data));
}

const std::string metricsText = "# HELP zvk_devices Known devices by state.\n# TYPE zvk_devices gauge\nzvk_devices{state=\"online\"} 2\n";

struct MetricsEndpointTest : public ::testing::Test
{
    MetricsSnapshot snapshot;
    std::unique_ptr<MetricsEndpoint> endpoint;

    void start (WebConfig config = {}, MetricsEndpoint::Limits limits = {})
    {
        snapshot.publish (metricsText);
        endpoint = std::make_unique<MetricsEndpoint> (snapshot, std::move (config), limits);
        std::string error;
        ASSERT_TRUE (endpoint->start ("127.0.0.1:0", error)) << error;
        ASSERT_GT (endpoint->getPort(), 0);
    }

    std::string ask (const std::string& request, const char* from = "127.0.0.1")
    {
        Client c (endpoint->getPort(), from);
        EXPECT_TRUE (c.connected);
        EXPECT_TRUE (c.send (request));
        return c.readAll();
    }

    std::string scrape (const std::string& extraHeaders = {})
    {
        return ask ("GET /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + extraHeaders + "\r\n");
    }
};

TEST_F (MetricsEndpointTest, ServesTheSnapshotAtMetricsAndNothingElse)
{
    start();

    const auto ok = scrape();
    EXPECT_EQ (status (ok), "HTTP/1.1 200 OK");
    EXPECT_NE (ok.find (std::string ("Content-Type: ") + MetricsEndpoint::contentType), std::string::npos) << ok;
    EXPECT_EQ (ok.substr (ok.size() - metricsText.size()), metricsText);

    // A fresh snapshot is what the next scrape gets.
    snapshot.publish ("zvk_devices{state=\"online\"} 3\n");
    EXPECT_NE (scrape().find ("} 3\n"), std::string::npos);

    const std::pair<std::string, std::string> cases[] = {
        { "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "HTTP/1.1 200 OK" },
        { "GET /metrics/../etc/passwd HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "HTTP/1.1 404 Not Found" },
        { "GET /debug HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "HTTP/1.1 404 Not Found" },
        { "POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello", "HTTP/1.1 405 Method Not Allowed" },
        { "PUT /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", "HTTP/1.1 405 Method Not Allowed" },
        { "HEAD /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "HTTP/1.1 200 OK" },
    };

    for (const auto& [request, expected] : cases)
        EXPECT_EQ (status (ask (request)), expected) << request;
}

TEST_F (MetricsEndpointTest, BasicAuthenticationRefusesWrongPasswords)
{
    WebConfig config;
    config.users["prometheus"] = bcryptOf ("s3cret");
    start (config);

    const std::pair<std::string, std::string> cases[] = {
        { "", "HTTP/1.1 401 Unauthorized" },
        { "Authorization: Basic " + base64 ("prometheus:wrong") + "\r\n", "HTTP/1.1 401 Unauthorized" },
        { "Authorization: Basic " + base64 ("someone:s3cret") + "\r\n", "HTTP/1.1 401 Unauthorized" },
        { "Authorization: Basic not-base64!\r\n", "HTTP/1.1 401 Unauthorized" },
        { "Authorization: Basic " + base64 ("prometheus:s3cret") + "\r\n", "HTTP/1.1 200 OK" },
        { "Authorization: Basic " + base64 ("prometheus:s3cret") + "\r\n", "HTTP/1.1 200 OK" },   // the kept answer
        { "Authorization: Basic " + base64 ("prometheus:s3creT") + "\r\n", "HTTP/1.1 401 Unauthorized" },
    };

    for (const auto& [header, expected] : cases)
    {
        const auto response = scrape (header);
        EXPECT_EQ (status (response), expected) << header;

        if (expected.find ("401") != std::string::npos)
        {
            EXPECT_NE (response.find ("WWW-Authenticate: Basic realm=\"zvk-agent\""), std::string::npos) << response;
            EXPECT_EQ (response.find ("zvk_devices"), std::string::npos);
        }
    }
}

TEST_F (MetricsEndpointTest, AHugeRequestIsRefusedAndTheNextScrapeServed)
{
    start();

    // Headers far beyond the connection's buffer: refused, never stored whole.
    const auto huge = ask ("GET /metrics HTTP/1.1\r\nHost: x\r\nX-Padding: " + std::string (1 << 20, 'a') + "\r\n\r\n");
    EXPECT_TRUE (huge.empty() || status (huge).find (" 4") != std::string::npos) << status (huge);
    EXPECT_EQ (huge.find ("zvk_devices"), std::string::npos);

    EXPECT_EQ (status (scrape()), "HTTP/1.1 200 OK");
}

TEST_F (MetricsEndpointTest, SlowAndManyClientsDoNotKeepAScrapeWaiting)
{
    MetricsEndpoint::Limits limits;
    limits.maxConnections = 64;
    limits.maxConnectionsPerAddress = 8;
    limits.connectionTimeoutSeconds = 30;
    start ({}, limits);

    // From another address: more connections than one address may hold, each sending half
    // a request header and then nothing, as a slow-headers attack does.
    std::vector<std::unique_ptr<Client>> hostile;

    for (int i = 0; i < 80; ++i)
    {
        hostile.push_back (std::make_unique<Client> (endpoint->getPort(), "127.0.0.2"));
        hostile.back()->send ("GET /metrics HTTP/1.1\r\nHost: x\r\nX-Slow: ");
    }

    // The scraper's requests are still served, each within the read's bound.
    for (int i = 0; i < 5; ++i)
    {
        const auto response = scrape();
        ASSERT_EQ (status (response), "HTTP/1.1 200 OK") << "scrape " << i;
        EXPECT_EQ (response.substr (response.size() - metricsText.size()), metricsText);
    }
}
}   // namespace
