#include "service/MetricsEndpoint.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>

namespace
{
const char* const indexPage = "<html><head><title>zvk-agent</title></head><body><h1>zvk-agent</h1>"
                              "<p><a href=\"/metrics\">Metrics</a></p></body></html>\n";

MHD_Result queueText (MHD_Connection* connection, unsigned int status, const std::string& body,
                      const char* type, bool headOnly)
{
    auto* response = headOnly ? MHD_create_response_from_buffer (0, nullptr, MHD_RESPMEM_PERSISTENT)
                              : MHD_create_response_from_buffer (body.size(), (void*) body.data(), MHD_RESPMEM_MUST_COPY);

    if (response == nullptr)
        return MHD_NO;

    MHD_add_response_header (response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    const auto result = MHD_queue_response (connection, status, response);
    MHD_destroy_response (response);
    return result;
}

// Marks the first call of a request, which comes before any body has been read.
int firstCallMark = 0;
}   // namespace

MetricsEndpoint::MetricsEndpoint (const MetricsSnapshot& s, WebConfig c, Limits l)
    : snapshot (s), config (std::move (c)), limits (l)
{
}

MetricsEndpoint::~MetricsEndpoint() { stop(); }

bool MetricsEndpoint::parseListenAddress (const std::string& text, std::string& host, int& portNumber)
{
    const auto colon = text.rfind (':');

    if (colon == std::string::npos || colon + 1 >= text.size())
        return false;

    host = text.substr (0, colon);
    const auto portText = text.substr (colon + 1);

    if (portText.size() > 5 || portText.find_first_not_of ("0123456789") != std::string::npos)
        return false;

    portNumber = std::atoi (portText.c_str());

    if (portNumber > 65535)
        return false;

    if (host.empty())
        return true;

    in_addr address {};
    return ::inet_pton (AF_INET, host.c_str(), &address) == 1;
}

bool MetricsEndpoint::start (const std::string& listenAddress, std::string& error)
{
    std::string host;
    int wantedPort = 0;

    if (! parseListenAddress (listenAddress, host, wantedPort))
    {
        error = "listen address '" + listenAddress + "' is not HOST:PORT with an IPv4 address (or :PORT)";
        return false;
    }

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons ((uint16_t) wantedPort);
    address.sin_addr.s_addr = htonl (INADDR_ANY);

    if (! host.empty())
        ::inet_pton (AF_INET, host.c_str(), &address.sin_addr);

    unsigned int flags = MHD_USE_EPOLL_INTERNAL_THREAD;

    if (config.usesTls())
        flags |= MHD_USE_TLS;

    // Room for the options below, the TLS pair and the end.
    MHD_OptionItem options[12] {};
    int n = 0;
    options[n++] = { MHD_OPTION_SOCK_ADDR, 0, &address };
    options[n++] = { MHD_OPTION_CONNECTION_LIMIT, (intptr_t) limits.maxConnections, nullptr };
    options[n++] = { MHD_OPTION_PER_IP_CONNECTION_LIMIT, (intptr_t) limits.maxConnectionsPerAddress, nullptr };
    options[n++] = { MHD_OPTION_CONNECTION_TIMEOUT, (intptr_t) limits.connectionTimeoutSeconds, nullptr };
    options[n++] = { MHD_OPTION_CONNECTION_MEMORY_LIMIT, (intptr_t) limits.connectionMemoryBytes, nullptr };
    options[n++] = { MHD_OPTION_THREAD_POOL_SIZE, (intptr_t) limits.threads, nullptr };
    options[n++] = { MHD_OPTION_STRICT_FOR_CLIENT, 1, nullptr };

    if (config.usesTls())
    {
        options[n++] = { MHD_OPTION_HTTPS_MEM_CERT, 0, (void*) config.certPem.c_str() };
        options[n++] = { MHD_OPTION_HTTPS_MEM_KEY, 0, (void*) config.keyPem.c_str() };
    }

    options[n++] = { MHD_OPTION_END, 0, nullptr };

    daemon = MHD_start_daemon (flags, 0, nullptr, nullptr,
                               &MetricsEndpoint::handle, this,
                               MHD_OPTION_ARRAY, options, MHD_OPTION_END);

    if (daemon == nullptr)
    {
        error = "cannot listen on " + listenAddress + (config.usesTls() ? " (or the TLS certificate and key do not match)" : "");
        return false;
    }

    if (const auto* info = MHD_get_daemon_info (daemon, MHD_DAEMON_INFO_BIND_PORT))
        port = info->port;

    return true;
}

void MetricsEndpoint::stop()
{
    if (daemon != nullptr)
        MHD_stop_daemon (daemon);

    daemon = nullptr;
}

MHD_Result MetricsEndpoint::handle (void* self, MHD_Connection* connection, const char* url, const char* method,
                                    const char*, const char*, size_t* uploadSize, void** state)
{
    return static_cast<MetricsEndpoint*> (self)->answer (connection, url, method, *uploadSize, state);
}

MHD_Result MetricsEndpoint::answer (MHD_Connection* connection, const char* url, const char* method, size_t uploadSize, void** state)
{
    const bool isGet = std::strcmp (method, MHD_HTTP_METHOD_GET) == 0;
    const bool isHead = std::strcmp (method, MHD_HTTP_METHOD_HEAD) == 0;

    // The first call comes with the headers only: a request that brings a body or uses
    // another method is answered then, before its body is read.
    if (*state == nullptr)
    {
        *state = &firstCallMark;

        if (isGet || isHead)
            return MHD_YES;
    }

    if (! isGet && ! isHead)
    {
        auto* response = MHD_create_response_from_buffer (0, nullptr, MHD_RESPMEM_PERSISTENT);
        MHD_add_response_header (response, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
        const auto result = MHD_queue_response (connection, MHD_HTTP_METHOD_NOT_ALLOWED, response);
        MHD_destroy_response (response);
        return result;
    }

    if (uploadSize != 0)
        return MHD_NO;   // a GET with a body: the connection is closed

    if (config.asksForPassword() && ! isAuthorised (connection))
    {
        auto* response = MHD_create_response_from_buffer (std::strlen ("Unauthorized\n"), (void*) "Unauthorized\n",
                                                          MHD_RESPMEM_PERSISTENT);
        const auto result = MHD_queue_basic_auth_fail_response (connection, "zvk-agent", response);
        MHD_destroy_response (response);
        return result;
    }

    const std::string path (url);

    if (path == "/metrics")
    {
        const auto text = snapshot.get();
        return queueText (connection, MHD_HTTP_OK, *text, contentType, isHead);
    }

    if (path == "/")
        return queueText (connection, MHD_HTTP_OK, indexPage, "text/html; charset=utf-8", isHead);

    return queueText (connection, MHD_HTTP_NOT_FOUND, "Not Found\n", "text/plain; charset=utf-8", isHead);
}

bool MetricsEndpoint::isAuthorised (MHD_Connection* connection)
{
    char* password = nullptr;
    char* user = MHD_basic_auth_get_username_password (connection, &password);
    bool ok = false;

    if (user != nullptr && password != nullptr)
    {
        {
            const std::lock_guard<std::mutex> guard (checkedLock);
            const auto found = checked.find (user);
            ok = found != checked.end() && found->second == password;
        }

        if (! ok)
        {
            const std::unique_lock<std::mutex> oneAtATime (hashing, std::try_to_lock);

            if (oneAtATime.owns_lock() && config.checkPassword (user, password))
            {
                ok = true;
                const std::lock_guard<std::mutex> guard (checkedLock);
                checked[user] = password;
            }
        }
    }

    if (password != nullptr)
        MHD_free (password);

    if (user != nullptr)
        MHD_free (user);

    return ok;
}
