#pragma once

#include "service/MetricsSnapshot.h"
#include "service/WebConfig.h"

#include <microhttpd.h>
#include <mutex>
#include <string>
#include <unordered_map>

/** Serves the latest metrics text at /metrics over HTTP, or HTTPS with basic authentication
    when the web configuration asks for them. Nothing else is served: / gives a short page
    naming /metrics, any other path 404, any method but GET and HEAD 405.

    The server runs on threads of its own and reads only the snapshot, never the registry. A
    slow or hostile client cannot hold it up: every connection is event-driven, has a
    timeout and a bounded buffer (a request larger than it is refused), and the connections
    are limited in number, and more so from any one address, so that a host gone wrong
    leaves room for the scrapes of the others.
*/
class MetricsEndpoint
{
public:
    struct Limits
    {
        unsigned int maxConnections = 256;
        unsigned int maxConnectionsPerAddress = 16;   // one host cannot take every place
        unsigned int connectionTimeoutSeconds = 10;
        size_t connectionMemoryBytes = 32 * 1024;   // a request's headers must fit in this
        unsigned int threads = 2;
    };

    MetricsEndpoint (const MetricsSnapshot& snapshot, WebConfig config, Limits limits);
    ~MetricsEndpoint();

    /** Listens on "HOST:PORT" (":PORT" for every address; port 0 lets the system choose).
        Returns false with one line in error when it cannot.
    */
    bool start (const std::string& listenAddress, std::string& error);

    void stop();

    /** The port listened on, once started. */
    int getPort() const noexcept { return port; }

    /** Splits "HOST:PORT" into an IPv4 address and port; false for anything else. */
    static bool parseListenAddress (const std::string& text, std::string& host, int& port);

    static constexpr const char* contentType = "text/plain; version=0.0.4; charset=utf-8";

private:
    static MHD_Result handle (void* self, MHD_Connection* connection, const char* url, const char* method,
                              const char* version, const char* uploadData, size_t* uploadSize, void** state);

    MHD_Result answer (MHD_Connection* connection, const char* url, const char* method, size_t uploadSize, void** state);
    bool isAuthorised (MHD_Connection* connection);

    const MetricsSnapshot& snapshot;
    const WebConfig config;
    const Limits limits;
    MHD_Daemon* daemon = nullptr;
    int port = 0;

    // Checking a bcrypt hash takes a while on purpose; a password once found right is kept
    // (in memory only) so that each scrape does not pay for it again. One check runs at a
    // time, and a request that would wait for it is refused instead: a flood of guesses keeps
    // one server thread busy at most, never all of them.
    std::mutex hashing;
    std::mutex checkedLock;
    std::unordered_map<std::string, std::string> checked;
};
