// zvk-agent: the registry without a window, for a service manager to run on each network
// segment of a plant. It only watches: no device is written to and nothing is transferred.
#include "agent/AgentOptions.h"
#include "agent/HeadlessDialogs.h"
#include "registry/DeviceTree.h"
#include "service/JournalSink.h"
#include "service/MetricsEndpoint.h"
#include "service/RegistryMetrics.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <systemd/sd-daemon.h>
#include <unistd.h>

namespace
{
std::atomic<int> quitSignal { 0 };

extern "C" void noteQuitSignal (int signal) { quitSignal.store (signal); }

/** Ends the message loop once SIGTERM or SIGINT has arrived; checked every 50 ms, so that the
    handler itself does nothing but note it.
*/
class QuitWatch : private juce::Timer
{
public:
    QuitWatch()
    {
        struct sigaction action
        {};
        action.sa_handler = noteQuitSignal;
        sigemptyset (&action.sa_mask);
        ::sigaction (SIGTERM, &action, nullptr);
        ::sigaction (SIGINT, &action, nullptr);

        // A scraper that hangs up mid-answer must not end the program.
        ::signal (SIGPIPE, SIG_IGN);
        startTimer (50);
    }

    ~QuitWatch() override { stopTimer(); }

private:
    void timerCallback() override
    {
        if (quitSignal.load() != 0)
        {
            stopTimer();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        }
    }
};

/** Makes the state folder if needed and checks that files can be written in it. */
bool prepareStateFolder (const std::string& path, std::string& error)
{
    const juce::File folder (path);

    if (folder.existsAsFile())
    {
        error = "the state folder " + path + " is a file";
        return false;
    }

    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
    {
        error = "the state folder " + path + " cannot be made";
        return false;
    }

    if (::access (path.c_str(), W_OK | X_OK) != 0)
    {
        error = "the state folder " + path + " is not writable";
        return false;
    }

    return true;
}

int run (const AgentOptions& options)
{
    std::string error;

    if (! prepareStateFolder (options.stateDirectory, error))
    {
        std::cerr << "zvk-agent: " << error << "\n";
        return 1;
    }

    WebConfig webConfig;

    if (! options.webConfigFile.empty() && ! WebConfig::load (options.webConfigFile, webConfig, error))
    {
        std::cerr << "zvk-agent: " << error << "\n";
        return 1;
    }

    // The program's files (the known-device file and the event logs) go in the state folder,
    // laid out as the desktop program lays out its own.
    ::setenv ("XDG_CONFIG_HOME", options.stateDirectory.c_str(), 1);

    QuitWatch quitWatch;
    HeadlessDialogs dialogs (std::cerr);

    DeviceTree::Options registryOptions;
    registryOptions.devicePort = options.devicePort;
    registryOptions.discoveryPort = options.discoveryPort;

    for (const auto& name : options.interfaces)
        registryOptions.interfaces.add (name);

    auto tree = std::make_unique<DeviceTree> (dialogs, registryOptions);
    JournalSink journal;
    journal.setNameLookup ([&tree] (const juce::String& mac) { return tree->findDeviceNode (mac)[DeviceIds::DeviceName].toString(); });
    tree->getEventLog().addListener (&journal);

    MetricsSnapshot snapshot;
    auto metrics = std::make_unique<RegistryMetrics> (*tree, snapshot);
    MetricsEndpoint endpoint (snapshot, webConfig, {});

    if (! endpoint.start (options.listenAddress, error))
    {
        std::cerr << "zvk-agent: " << error << "\n";
        metrics.reset();
        tree.reset();
        return 1;
    }

    std::cerr << "zvk-agent: serving metrics on port " << endpoint.getPort()
              << (webConfig.usesTls() ? " (HTTPS)" : "") << "; state in " << options.stateDirectory << std::endl;
    sd_notify (0, "READY=1");

    juce::MessageManager::getInstance()->runDispatchLoop();

    sd_notify (0, "STOPPING=1");
    endpoint.stop();
    metrics.reset();

    // The registry stores every device offline as it goes, and the event log writes what waits.
    tree->getEventLog().removeListener (&journal);
    tree.reset();

    std::cerr << "zvk-agent: stopped on signal " << quitSignal.load() << std::endl;
    return 0;
}
}   // namespace

int main (int argc, char* argv[])
{
    AgentOptions options;
    const std::vector<std::string> args (argv + 1, argv + argc);

    if (const auto status = AgentOptions::parse (args, std::getenv ("STATE_DIRECTORY"), options, std::cout, std::cerr);
        status != AgentOptions::runNormally)
        return status;

    const juce::ScopedJuceInitialiser_GUI juce;
    return run (options);
}
