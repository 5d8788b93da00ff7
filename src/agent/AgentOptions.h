#pragma once

#include <ostream>
#include <string>
#include <vector>

/** What zvk-agent is told to do, from its command line and its configuration file. */
struct AgentOptions
{
    std::string stateDirectory;
    std::vector<std::string> interfaces;   // empty: every interface
    std::string listenAddress { defaultListenAddress };
    std::string webConfigFile;
    std::string configFile;
    int devicePort = 9760;
    int discoveryPort = 30303;

    /** Loopback and a port outside the range that Prometheus's exporters have taken. */
    static constexpr const char* defaultListenAddress = "127.0.0.1:19760";

    static constexpr int runNormally = -1;

    /** Reads the options (args without the program's name) and, if one is named, the
        configuration file; settings on the command line win over the file's. The state
        folder is the first of stateDirectoryVariable's folders ($STATE_DIRECTORY, set by
        systemd) unless --state-directory names one.

        Returns runNormally, or the exit status after printing what --help or --version asked
        (to out, 0) or one line saying what is wrong (to err, 2).
    */
    static int parse (const std::vector<std::string>& args, const char* stateDirectoryVariable,
                      AgentOptions& options, std::ostream& out, std::ostream& err);

    /** Reads settings from configuration-file text ("name = value" lines, # comments); on a
        fault returns false with "LINE: what" in error.
    */
    static bool readConfig (const std::string& text, AgentOptions& options, std::string& error);

    static const char* const usage;
};
