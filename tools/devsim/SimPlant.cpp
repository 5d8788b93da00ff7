#include "SimPlant.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/resource.h>

namespace devsim
{
namespace
{
// Enough for any plant a single machine can hold; a typing slip should not open a million sockets.
constexpr long maxDevices = 20000;
}

std::string SimPlant::nextAddress (const std::string& address)
{
    in_addr a {};

    if (inet_pton (AF_INET, address.c_str(), &a) != 1)
        return {};

    auto host = ntohl (a.s_addr);

    do
    {
        if (host == 0xffffffffu)
            return {};

        ++host;
    } while ((host & 0xff) == 0 || (host & 0xff) == 0xff);

    a.s_addr = htonl (host);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop (AF_INET, &a, text, sizeof (text));
    return text;
}

bool SimPlant::parse (const std::string& description, std::vector<DeviceConfig>& devices, std::string& error)
{
    devices.clear();

    const auto at = description.find ('@');

    if (at == std::string::npos)
    {
        error = "a plant needs KIND@FIRST-ADDRESS in \"" + description + "\"";
        return false;
    }

    const auto kind = description.substr (0, at);

    if (kind != "mix" && kind != "w9" && kind != "W9" && kind != "browser")
    {
        error = "unknown plant kind \"" + kind + "\" (mix, w9 or browser)";
        return false;
    }

    // The count is the plant's own option; everything else is handed to each device.
    std::string where, options;
    long count = -1;
    size_t start = at + 1;
    bool first = true;

    for (;;)
    {
        const auto comma = description.find (',', start);
        const auto field = description.substr (start, comma == std::string::npos ? std::string::npos : comma - start);

        if (first)
            where = field;
        else if (field.rfind ("count=", 0) == 0)
        {
            char* end = nullptr;
            count = std::strtol (field.c_str() + 6, &end, 10);

            if (end == nullptr || *end != 0 || field.size() == 6)
                count = -1;
        }
        else
            options += "," + field;

        first = false;

        if (comma == std::string::npos)
            break;

        start = comma + 1;
    }

    if (count < 1 || count > maxDevices)
    {
        error = "a plant needs count=N with N from 1 to " + std::to_string (maxDevices) + " in \"" + description + "\"";
        return false;
    }

    const auto colon = where.find (':');
    auto address = where.substr (0, colon);
    const auto port = colon == std::string::npos ? std::string() : where.substr (colon);

    for (long i = 0; i < count; ++i)
    {
        if (address.empty())
        {
            error = "a plant of " + std::to_string (count) + " runs out of addresses after " + where;
            devices.clear();
            return false;
        }

        const auto deviceKind = kind == "mix" ? (i % 2 == 0 ? "w9" : "browser") : kind;
        DeviceConfig config;

        if (! DeviceConfig::parse (deviceKind + "@" + address + port + options, config, error))
        {
            devices.clear();
            return false;
        }

        devices.push_back (config);
        address = nextAddress (address);
    }

    return true;
}

bool SimPlant::raiseOpenFileLimit (long wanted)
{
    rlimit limit {};

    if (getrlimit (RLIMIT_NOFILE, &limit) != 0)
        return false;

    if (limit.rlim_cur != RLIM_INFINITY && (long) limit.rlim_cur >= wanted)
        return true;

    if (limit.rlim_cur == RLIM_INFINITY)
        return true;

    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? (rlim_t) wanted : std::min<rlim_t> (limit.rlim_max, (rlim_t) wanted);

    return setrlimit (RLIMIT_NOFILE, &limit) == 0 && (long) limit.rlim_cur >= wanted;
}
}
