// zvk-devsim: plays networked devices (W9 processors and browser devices) for ZVK Remote.
#include "DeviceSimulator.h"
#include "SimPlant.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace
{
const char* usage =
    "Usage: zvk-devsim [options] --device DEVICE [--device DEVICE ...]\n"
    "\n"
    "  --device DEVICE          a device: KIND@ADDRESS[:PORT][,OPTION=VALUE...]\n"
    "                           KIND is w9 or browser; PORT defaults to 9760 (0 = any free port)\n"
    "                           options: name=TEXT mac=XX-XX-XX-XX-XX-XX model=CODE location=TEXT\n"
    "                           http=PORT|none hw=1.0.4 fw=2.3.17 newfw=2.4.0 update=0|1 restart=MS\n"
    "                           flashmode=1|2|3 copy=0|1 flashbase=ADDRESS staging=ADDRESS\n"
    "                           props=none prop=NAME=VALUE roprop=NAME=VALUE\n"
    "                           fault=WORD (repeatable: refuse silent late:MS split short:N garbage\n"
    "                           close-after:N answer-writes udp-silent stall-block:N\n"
    "                           vanished)\n"
    "  --plant KIND@FIRST[:PORT],count=N[,OPTION=VALUE...]\n"
    "                           N devices on consecutive addresses from FIRST (host numbers 0 and\n"
    "                           255 skipped); KIND is w9, browser or mix (taking turns); the options\n"
    "                           apply to each device\n"
    "  --udp ADDRESS[:PORT]|off where discovery requests are heard (default 127.0.0.1:30303)\n"
    "  --announce HOST:PORT     send each device's discovery answer there unasked, at start and\n"
    "                           after every restart (repeatable)\n"
    "  --announce-interval MS   also announce every MS milliseconds\n"
    "  --control PORT           line-based control port on 127.0.0.1 (0 = any free port)\n"
    "  --quiet                  do not log protocol violations to standard error\n"
    "  -h, --help               this text\n";

bool splitHostPort (const std::string& text, std::string& host, int& port)
{
    const auto colon = text.rfind (':');

    if (colon == std::string::npos)
    {
        host = text;
        return true;
    }

    host = text.substr (0, colon);
    char* end = nullptr;
    const auto value = std::strtol (text.c_str() + colon + 1, &end, 10);

    if (end == nullptr || *end != 0 || value < 0 || value > 65535)
        return false;

    port = (int) value;
    return true;
}

int fail (const std::string& message)
{
    std::cerr << "zvk-devsim: " << message << "\n\n"
              << usage;
    return 2;
}
}

int main (int argc, char** argv)
{
    devsim::DeviceSimulator::Options options;
    std::vector<devsim::DeviceConfig> devices;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };

        if (arg == "--help" || arg == "-h")
        {
            std::cout << usage;
            return 0;
        }

        if (arg == "--device")
        {
            devsim::DeviceConfig config;
            std::string error;

            if (! devsim::DeviceConfig::parse (next(), config, error))
                return fail (error);

            devices.push_back (config);
        }
        else if (arg == "--plant")
        {
            std::vector<devsim::DeviceConfig> plant;
            std::string error;

            if (! devsim::SimPlant::parse (next(), plant, error))
                return fail (error);

            devices.insert (devices.end(), plant.begin(), plant.end());
        }
        else if (arg == "--udp")
        {
            const auto value = next();

            if (value == "off")
                options.udpPort = -1;
            else if (! splitHostPort (value, options.udpAddress, options.udpPort))
                return fail ("bad --udp " + value);
        }
        else if (arg == "--announce")
        {
            std::string host;
            int port = 30303;
            const auto value = next();

            if (! splitHostPort (value, host, port) || host.empty())
                return fail ("bad --announce " + value);

            options.announceTargets.push_back ({ host, port });
        }
        else if (arg == "--announce-interval")
        {
            options.announceIntervalMs = std::atoi (next().c_str());
        }
        else if (arg == "--control")
        {
            options.controlPort = std::atoi (next().c_str());
        }
        else if (arg == "--quiet")
        {
            options.logViolations = false;
        }
        else
        {
            return fail ("unknown option " + arg);
        }
    }

    if (devices.empty())
        return fail ("no --device or --plant given");

    if (! devsim::SimPlant::raiseOpenFileLimit (devsim::SimPlant::filesNeeded (devices.size())))
        std::cerr << "zvk-devsim: the limit of open files may be too low for " << devices.size() << " devices" << std::endl;

    // Signals are taken by sigtimedwait below, on this thread only.
    sigset_t signals;
    sigemptyset (&signals);
    sigaddset (&signals, SIGINT);
    sigaddset (&signals, SIGTERM);
    pthread_sigmask (SIG_BLOCK, &signals, nullptr);
    std::signal (SIGPIPE, SIG_IGN);

    devsim::DeviceSimulator simulator (options);

    for (auto& config : devices)
    {
        std::string error;

        if (simulator.addDevice (config, &error) < 0)
        {
            std::cerr << "zvk-devsim: " << error << std::endl;
            return 1;
        }
    }

    std::string error;

    if (! simulator.start (&error))
    {
        std::cerr << "zvk-devsim: " << error << std::endl;
        return 1;
    }

    const auto list = simulator.command ("list");
    std::cout << "zvk-devsim: devices " << list.substr (3) << "\n";

    if (simulator.getUdpPort() >= 0)
        std::cout << "zvk-devsim: discovery " << options.udpAddress << ":" << simulator.getUdpPort() << "\n";

    if (simulator.getControlPort() >= 0)
        std::cout << "zvk-devsim: control 127.0.0.1:" << simulator.getControlPort() << "\n";

    std::cout << "zvk-devsim: ready" << std::endl;

    for (;;)
    {
        timespec wait { 0, 200 * 1000 * 1000 };

        if (sigtimedwait (&signals, nullptr, &wait) > 0 || simulator.waitUntilStopped (0))
            break;
    }

    simulator.stop();
    std::cout << "zvk-devsim: stopped, " << simulator.getViolationCount() << " protocol violations" << std::endl;
    return 0;
}
