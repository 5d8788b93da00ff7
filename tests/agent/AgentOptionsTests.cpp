// zvk-agent's command line and configuration file: what each gives, and one clear line with
// exit status 2 for anything wrong.
#include "agent/AgentOptions.h"
#include "agent/HeadlessDialogs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{
struct Parsed
{
    int status;
    AgentOptions options;
    std::string out, err;
};

Parsed parse (const std::vector<std::string>& args, const char* stateVariable = nullptr)
{
    Parsed p;
    std::ostringstream out, err;
    p.status = AgentOptions::parse (args, stateVariable, p.options, out, err);
    p.out = out.str();
    p.err = err.str();
    return p;
}

std::string joined (const std::vector<std::string>& v)
{
    std::string s;

    for (const auto& x : v)
        s += (s.empty() ? "" : ",") + x;

    return s;
}

struct GoodCase
{
    const char* name;
    std::vector<std::string> args;
    const char* stateVariable;
    std::string state, interfaces, listen;
    int devicePort, discoveryPort;
};

TEST (AgentOptions, GoodCommandLines)
{
    const GoodCase cases[] = {
        { "the state folder from systemd", {}, "/var/lib/zvk-agent", "/var/lib/zvk-agent", "", "127.0.0.1:19760", 9760, 30303 },
        { "the first of several systemd folders", {}, "/var/lib/a:/var/lib/b", "/var/lib/a", "", "127.0.0.1:19760", 9760, 30303 },
        { "the option wins over systemd", { "--state-directory", "/srv/zvk" }, "/var/lib/zvk-agent", "/srv/zvk", "", "127.0.0.1:19760", 9760, 30303 },
        { "repeated interfaces in order", { "--state-directory=/s", "--interface", "eth1", "--interface=eth2" }, nullptr, "/s", "eth1,eth2", "127.0.0.1:19760", 9760, 30303 },
        { "every address", { "--state-directory=/s", "--web.listen-address", ":9999" }, nullptr, "/s", "", ":9999", 9760, 30303 },
        { "ports", { "--state-directory=/s", "--device-port=19000", "--discovery-port", "0" }, nullptr, "/s", "", "127.0.0.1:19760", 19000, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto p = parse (c.args, c.stateVariable);
        ASSERT_EQ (p.status, AgentOptions::runNormally) << p.err;
        EXPECT_EQ (p.err, "");
        EXPECT_EQ (p.options.stateDirectory, c.state);
        EXPECT_EQ (joined (p.options.interfaces), c.interfaces);
        EXPECT_EQ (p.options.listenAddress, c.listen);
        EXPECT_EQ (p.options.devicePort, c.devicePort);
        EXPECT_EQ (p.options.discoveryPort, c.discoveryPort);
    }
}

TEST (AgentOptions, BadCommandLinesSayOneLineAndExitWithTwo)
{
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        { { "--state-directory=/s", "--colour" }, "unknown option '--colour'" },
        { { "--state-directory=/s", "extra" }, "unexpected argument 'extra'" },
        { { "--state-directory=/s", "--interface" }, "--interface needs a value" },
        { { "--state-directory=/s", "--interface=" }, "interface needs a value" },
        { {}, "no state folder" },
        { { "--state-directory", "relative/place" }, "is not an absolute path" },
        { { "--state-directory=/s", "--web.listen-address", "localhost" }, "is not HOST:PORT" },
        { { "--state-directory=/s", "--web.listen-address", "10.0.0.300:80" }, "is not HOST:PORT" },
        { { "--state-directory=/s", "--web.listen-address", "127.0.0.1:65536" }, "is not HOST:PORT" },
        { { "--state-directory=/s", "--device-port", "0" }, "device-port '0' is not a port number" },
        { { "--state-directory=/s", "--discovery-port", "-5" }, "discovery-port '-5' is not a port number" },
        { { "--state-directory=/s", "--config", "/nonexistent/zvk-agent.conf" }, "cannot be read" },
    };

    for (const auto& [args, expected] : cases)
    {
        SCOPED_TRACE (expected);
        const auto p = parse (args);
        EXPECT_EQ (p.status, 2);
        EXPECT_EQ (p.out, "");
        EXPECT_NE (p.err.find (expected), std::string::npos) << p.err;
        EXPECT_EQ (std::count (p.err.begin(), p.err.end(), '\n'), 1) << p.err;
        EXPECT_EQ (p.err.rfind ("zvk-agent: ", 0), 0u) << p.err;
    }
}

TEST (AgentOptions, HelpAndVersionGoToStandardOutput)
{
    for (const auto* option : { "--help", "--version" })
    {
        const auto p = parse ({ option });
        EXPECT_EQ (p.status, 0);
        EXPECT_EQ (p.err, "");
        EXPECT_NE (p.out.find ("zvk-agent"), std::string::npos);
    }
}

TEST (AgentOptions, ConfigFileGivesSettingsTheCommandLineOverrides)
{
    const auto file = juce::File::createTempFile (".conf");
    file.replaceWithText ("# a plant's settings\n"
                          "state-directory = /var/lib/plant\n"
                          "\n"
                          "interface = eth1\n"
                          "interface=eth2\n"
                          "web.listen-address = 0.0.0.0:19760\n");

    auto p = parse ({ "--config", file.getFullPathName().toStdString() });
    ASSERT_EQ (p.status, AgentOptions::runNormally) << p.err;
    EXPECT_EQ (p.options.stateDirectory, "/var/lib/plant");
    EXPECT_EQ (joined (p.options.interfaces), "eth1,eth2");
    EXPECT_EQ (p.options.listenAddress, "0.0.0.0:19760");

    // Interfaces on the command line replace the file's list, wherever --config stands.
    p = parse ({ "--interface", "eth9", "--config", file.getFullPathName().toStdString(), "--state-directory", "/x" });
    ASSERT_EQ (p.status, AgentOptions::runNormally) << p.err;
    EXPECT_EQ (joined (p.options.interfaces), "eth9");
    EXPECT_EQ (p.options.stateDirectory, "/x");
    file.deleteFile();
}

TEST (AgentOptions, BadConfigLinesAreNamedByNumber)
{
    const std::pair<const char*, const char*> cases[] = {
        { "state-directory = /s\nlisten here\n", "2: expected 'name = value'" },
        { "colour = red\n", "1: unknown setting 'colour'" },
        { "\n\ninterface =\n", "3: interface needs a value" },
        { "config = /etc/other.conf\n", "1: config cannot name another file" },
        { "device-port = 70000\n", "1: device-port '70000' is not a port number" },
    };

    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE (text);
        AgentOptions o;
        std::string error;
        EXPECT_FALSE (AgentOptions::readConfig (text, o, error));
        EXPECT_EQ (error, expected);
    }
}

TEST (HeadlessDialogs, QuestionsAreAnsweredNoAndMessagesAreOneLineEach)
{
    std::ostringstream out;
    HeadlessDialogs dialogs (out);

    int answers = 0;
    bool firstChosen = true;
    dialogs.askTwoButtons ("Reset", "Forget every device?", "Yes", "No", [&] (bool first) {
        ++answers;
        firstChosen = first;
    });
    EXPECT_EQ (answers, 1);
    EXPECT_FALSE (firstChosen);

    int chosen = 0;
    dialogs.chooseFileToOpen ("Open", {}, "*", [&] (std::optional<juce::File> f) { chosen += f.has_value() ? 10 : 1; });
    dialogs.chooseFileToSave ("Save", {}, "*", [&] (std::optional<juce::File> f) { chosen += f.has_value() ? 10 : 1; });
    EXPECT_EQ (chosen, 2);

    dialogs.showWarning ("W9 Failed to create Log File", "line one\nline two", "OK");
    const auto text = out.str();
    EXPECT_EQ (std::count (text.begin(), text.end(), '\n'), 4) << text;
    EXPECT_NE (text.find ("zvk-agent: warning: W9 Failed to create Log File: line one line two\n"), std::string::npos) << text;
}
}   // namespace
