#include "DeviceSimulator.h"
#include "SimPlant.h"
#include "comms/DeviceProbe.h"

#include <gtest/gtest.h>

#include <set>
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
}
