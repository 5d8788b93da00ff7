#include "DeviceSimulator.h"
#include "PlantSimulator.h"
#include "SimPlant.h"
#include "comms/DeviceProbe.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
struct PlantCase
{
    const char* description;
    size_t count;   // 0: refused
    const char* firstAddress;
    const char* lastAddress;
};

TEST (SimPlant, ParsesAddressesKindsAndOptions)
{
    const PlantCase cases[] = {
        { "mix@127.60.0.1,count=3", 3, "127.60.0.1", "127.60.0.3" },
        // Host numbers 255 and 0 are no device's address.
        { "w9@127.60.0.253:0,count=4", 4, "127.60.0.253", "127.60.1.2" },
        { "browser@127.60.0.254,count=1,http=none", 1, "127.60.0.254", "127.60.0.254" },
        { "mix@127.60.0.1,count=1000,http=none", 1000, "127.60.0.1", "127.60.3.238" },
        { "mix@127.60.0.1", 0, "", "" },
        { "mix@127.60.0.1,count=0", 0, "", "" },
        { "mix@127.60.0.1,count=12x", 0, "", "" },
        { "router@127.60.0.1,count=2", 0, "", "" },
        { "mix@127.60.0.1,count=2,fault=nonsense", 0, "", "" },
        { "w9@255.255.255.253,count=3", 0, "", "" },
        { "mix127.60.0.1,count=2", 0, "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        std::vector<devsim::DeviceConfig> devices;
        std::string error;
        const auto ok = devsim::SimPlant::parse (c.description, devices, error);

        if (c.count == 0)
        {
            EXPECT_FALSE (ok);
            EXPECT_FALSE (error.empty());
            EXPECT_TRUE (devices.empty());
            continue;
        }

        ASSERT_TRUE (ok) << error;
        ASSERT_EQ (devices.size(), c.count);
        EXPECT_EQ (devices.front().address, c.firstAddress);
        EXPECT_EQ (devices.back().address, c.lastAddress);
    }
}

TEST (SimPlant, MixTakesTurnsAndEveryDeviceGetsTheOptions)
{
    std::vector<devsim::DeviceConfig> devices;
    std::string error;
    ASSERT_TRUE (devsim::SimPlant::parse ("mix@127.60.0.1:0,count=4,http=none,fault=late:3", devices, error)) << error;

    for (size_t i = 0; i < devices.size(); ++i)
    {
        EXPECT_EQ (devices[i].kind, i % 2 == 0 ? devsim::DeviceConfig::Kind::w9 : devsim::DeviceConfig::Kind::browser);
        EXPECT_EQ (devices[i].tcpPort, 0);
        EXPECT_EQ (devices[i].httpPort, devsim::DeviceConfig::noWebPage);
        EXPECT_EQ (devices[i].faults.lateMs, 3);
    }
}

// One simulator carries a plant larger than a default limit of 1,024 open files, and each of
// its devices answers on its own address with its own MAC text.
TEST (SimPlant, OneSimulatorCarriesAThousandDevices)
{
    const auto pid = (int) ::getpid();
    const auto first = "127." + std::to_string (20 + pid % 200) + "." + std::to_string ((pid / 200) % 200 + 1) + ".1";

    std::vector<devsim::DeviceConfig> devices;
    std::string error;
    ASSERT_TRUE (devsim::SimPlant::parse ("mix@" + first + ":0,count=1000,http=none", devices, error)) << error;
    ASSERT_TRUE (devsim::SimPlant::raiseOpenFileLimit (devsim::SimPlant::filesNeeded (devices.size())));

    devsim::DeviceSimulator::Options options;
    options.udpPort = -1;
    options.logViolations = false;
    devsim::DeviceSimulator simulator (options);

    for (auto& config : devices)
        ASSERT_GE (simulator.addDevice (config, &error), 0) << config.address << ": " << error;

    ASSERT_TRUE (simulator.start (&error)) << error;
    std::set<std::string> macs;

    for (int i = 0; i < 1000; ++i)
        simulator.withDevice (i, [&] (devsim::SimulatedDevice& d) { macs.insert (d.getMac()); });

    EXPECT_EQ (macs.size(), 1000u);

    for (int i = 0; i < 1000; i += 37)
    {
        SCOPED_TRACE (devices[(size_t) i].address);
        juce::String model;
        ASSERT_TRUE (probeDeviceModel (devices[(size_t) i].address, {}, model, simulator.getTcpPort (i)));
        EXPECT_EQ (model, i % 2 == 0 ? "PLV2" : "NQP4");
    }

    EXPECT_EQ (simulator.getViolationCount(), 0);
    simulator.stop();
}

// A plant spread over several simulator threads answers one request on loopback's broadcast
// address from every device, each from its own address, and each device is reached by its
// plant-wide index.
TEST (SimPlant, ShardsAllAnswerOneBroadcastRequest)
{
    const auto pid = (int) ::getpid();
    const auto first = "127." + std::to_string (20 + pid % 200) + "." + std::to_string ((pid / 200) % 200 + 1) + ".1";

    std::vector<devsim::DeviceConfig> devices;
    std::string error;
    ASSERT_TRUE (devsim::SimPlant::parse ("mix@" + first + ":0,count=120,http=none", devices, error)) << error;

    devsim::DeviceSimulator::Options options;
    options.udpAddress = "127.255.255.255";
    options.udpPort = 0;
    devsim::PlantSimulator plant (options, 50);
    std::set<std::string> addresses;

    for (size_t i = 0; i < devices.size(); ++i)
    {
        ASSERT_EQ (plant.addDevice (devices[i], &error), (int) i) << error;
        addresses.insert (devices[i].address);
    }

    ASSERT_TRUE (plant.start (&error)) << error;
    ASSERT_GT (plant.getUdpPort(), 0);

    std::string mac75;
    ASSERT_TRUE (plant.withDevice (75, [&] (devsim::SimulatedDevice& d) { mac75 = d.getMac(); }));
    EXPECT_EQ (mac75.substr (0, 6), "02-5A-");
    EXPECT_FALSE (plant.withDevice (120, [] (devsim::SimulatedDevice&) {}));

    juce::String model;
    ASSERT_TRUE (probeDeviceModel (devices[75].address, {}, model, plant.getTcpPort (75)));
    EXPECT_EQ (model, "NQP4");

    const auto fd = socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    setsockopt (fd, SOL_SOCKET, SO_BROADCAST, &yes, sizeof (yes));
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    ASSERT_EQ (bind (fd, reinterpret_cast<sockaddr*> (&local), sizeof (local)), 0);

    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons ((uint16_t) plant.getUdpPort());
    inet_pton (AF_INET, "127.255.255.255", &to.sin_addr);
    ASSERT_EQ (sendto (fd, "D", 1, 0, reinterpret_cast<sockaddr*> (&to), sizeof (to)), 1);

    std::set<std::string> answered;

    for (int i = 0; i < 400 && answered.size() < addresses.size(); ++i)
    {
        pollfd p { fd, POLLIN, 0 };

        if (poll (&p, 1, 2000) <= 0)
            break;

        uint8_t buffer[512];
        sockaddr_in from {};
        socklen_t size = sizeof (from);

        if (recvfrom (fd, buffer, sizeof (buffer), 0, reinterpret_cast<sockaddr*> (&from), &size) >= 36)
        {
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop (AF_INET, &from.sin_addr, text, sizeof (text));
            answered.insert (text);
        }
    }

    ::close (fd);
    EXPECT_EQ (answered, addresses);
    EXPECT_EQ (plant.getViolationCount(), 0);
}
}
