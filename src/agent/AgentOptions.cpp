#include "agent/AgentOptions.h"

#include "service/MetricsEndpoint.h"

#include <algorithm>

#include <fstream>
#include <sstream>

const char* const AgentOptions::usage =
    "Usage: zvk-agent [OPTION]...\n"
    "Watches the ZVK devices on this computer's networks: finds them, supervises them, keeps\n"
    "their list and an event log, and serves their state as Prometheus metrics.\n"
    "\n"
    "  --state-directory DIR      where the device list and event log live\n"
    "                             (default: $STATE_DIRECTORY, as systemd sets it)\n"
    "  --interface NAME           search for devices on this interface only; repeatable\n"
    "                             (default: every interface)\n"
    "  --web.listen-address ADDR  where /metrics is served, HOST:PORT or :PORT\n"
    "                             (default: 127.0.0.1:19760)\n"
    "  --web.config.file FILE     TLS and basic authentication for /metrics\n"
    "  --config FILE              read settings from FILE (name = value lines)\n"
    "  --device-port PORT         the devices' TCP port (default 9760)\n"
    "  --discovery-port PORT      the discovery UDP port (default 30303)\n"
    "  --help                     show this help and exit\n"
    "  --version                  show the version and exit\n";

namespace
{
bool toPort (const std::string& text, int& port, bool allowZero)
{
    if (text.empty() || text.size() > 5 || text.find_first_not_of ("0123456789") != std::string::npos)
        return false;

    port = std::stoi (text);
    return port <= 65535 && (allowZero || port > 0);
}

std::string trim (const std::string& s)
{
    const auto first = s.find_first_not_of (" \t\r");

    if (first == std::string::npos)
        return {};

    return s.substr (first, s.find_last_not_of (" \t\r") - first + 1);
}

/** Applies one setting; false with a reason when name or value is wrong. */
bool apply (const std::string& name, const std::string& value, AgentOptions& o, std::string& why)
{
    if (value.empty())
    {
        why = name + " needs a value";
        return false;
    }

    if (name == "state-directory")
        o.stateDirectory = value;
    else if (name == "interface")
        o.interfaces.push_back (value);
    else if (name == "web.listen-address")
        o.listenAddress = value;
    else if (name == "web.config.file")
        o.webConfigFile = value;
    else if (name == "device-port" || name == "discovery-port")
    {
        auto& port = name == "device-port" ? o.devicePort : o.discoveryPort;

        if (! toPort (value, port, name == "discovery-port"))
        {
            why = name + " '" + value + "' is not a port number";
            return false;
        }
    }
    else
    {
        why = "unknown setting '" + name + "'";
        return false;
    }

    return true;
}
}   // namespace

bool AgentOptions::readConfig (const std::string& text, AgentOptions& options, std::string& error)
{
    std::istringstream in (text);
    std::string line;
    int number = 0;
    std::vector<std::string> interfaces;

    while (std::getline (in, line))
    {
        ++number;
        line = trim (line);

        if (line.empty() || line[0] == '#')
            continue;

        const auto equals = line.find ('=');

        if (equals == std::string::npos)
        {
            error = std::to_string (number) + ": expected 'name = value'";
            return false;
        }

        const auto name = trim (line.substr (0, equals));
        const auto value = trim (line.substr (equals + 1));
        std::string why;

        if (name == "config")
            why = "config cannot name another file";
        else if (name == "interface")
        {
            interfaces.push_back (value);

            if (! value.empty())
                continue;

            why = "interface needs a value";
        }
        else if (apply (name, value, options, why))
            continue;

        error = std::to_string (number) + ": " + why;
        return false;
    }

    if (! interfaces.empty())
        options.interfaces = interfaces;

    return true;
}

int AgentOptions::parse (const std::vector<std::string>& args, const char* stateDirectoryVariable,
                         AgentOptions& options, std::ostream& out, std::ostream& err)
{
    const auto bad = [&err] (const std::string& what) {
        err << "zvk-agent: " << what << " (see zvk-agent --help)\n";
        return 2;
    };

    AgentOptions given;
    std::vector<std::pair<std::string, std::string>> settings;

    for (size_t i = 0; i < args.size(); ++i)
    {
        auto arg = args[i];

        if (arg == "--help" || arg == "-h")
        {
            out << usage;
            return 0;
        }

        if (arg == "--version")
        {
            out << "zvk-agent " << ZVK_AGENT_VERSION << "\n";
            return 0;
        }

        if (arg.rfind ("--", 0) != 0 || arg.size() == 2)
            return bad ("unexpected argument '" + arg + "'");

        std::string name = arg.substr (2), value;
        bool hasValue = false;

        if (const auto equals = name.find ('='); equals != std::string::npos)
        {
            value = name.substr (equals + 1);
            name = name.substr (0, equals);
            hasValue = true;
        }

        static const char* const known[] = { "state-directory", "interface", "web.listen-address", "web.config.file",
                                             "config", "device-port", "discovery-port" };

        if (std::find (std::begin (known), std::end (known), name) == std::end (known))
            return bad ("unknown option '--" + name + "'");

        if (! hasValue)
        {
            if (i + 1 >= args.size())
                return bad ("--" + name + " needs a value");

            value = args[++i];
        }

        if (name == "config")
            given.configFile = value;
        else
            settings.emplace_back (name, value);
    }

    options = AgentOptions();
    options.configFile = given.configFile;

    if (! options.configFile.empty())
    {
        std::ifstream in (options.configFile);

        if (! in)
            return bad ("the configuration file " + options.configFile + " cannot be read");

        std::ostringstream text;
        text << in.rdbuf();
        std::string error;

        if (! readConfig (text.str(), options, error))
        {
            err << "zvk-agent: " << options.configFile << ":" << error << "\n";
            return 2;
        }
    }

    // Interfaces on the command line replace the file's list; other settings override one by one.
    bool interfacesGiven = false;

    for (const auto& [name, value] : settings)
    {
        if (name == "interface" && ! interfacesGiven)
        {
            options.interfaces.clear();
            interfacesGiven = true;
        }

        std::string why;

        if (! apply (name, value, options, why))
            return bad (why);
    }

    std::string host;
    int port = 0;

    if (! MetricsEndpoint::parseListenAddress (options.listenAddress, host, port))
        return bad ("--web.listen-address '" + options.listenAddress + "' is not HOST:PORT with an IPv4 address (or :PORT)");

    if (options.stateDirectory.empty() && stateDirectoryVariable != nullptr)
    {
        // systemd gives one folder per StateDirectory= entry, separated by colons.
        const std::string folders (stateDirectoryVariable);
        options.stateDirectory = folders.substr (0, folders.find (':'));
    }

    if (options.stateDirectory.empty())
        return bad ("no state folder: give --state-directory DIR or run under systemd with StateDirectory=");

    if (options.stateDirectory.front() != '/')
        return bad ("the state folder '" + options.stateDirectory + "' is not an absolute path");

    return runNormally;
}
