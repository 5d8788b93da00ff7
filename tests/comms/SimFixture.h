#pragma once

#include "DeviceSimulator.h"
#include "comms/BrowserEthernetDevice.h"
#include "comms/W9EthernetDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace zvktest
{
/** A simulator on loopback with ephemeral ports, started per test. */
class SimFixture : public ::testing::Test
{
protected:
    void TearDown() override { simulator.stop(); }

    /** Adds a device on 127.0.0.1 (or the given loopback address) and starts the simulator. */
    int addDevice (devsim::DeviceConfig config, const std::string& address = "127.0.0.1")
    {
        config.address = address;
        config.tcpPort = 0;

        if (config.httpPort < 0 && config.httpPort != devsim::DeviceConfig::noWebPage)
            config.httpPort = 0;

        std::string error;
        const auto index = simulator.addDevice (config, &error);
        EXPECT_GE (index, 0) << error;
        EXPECT_TRUE (simulator.start (&error)) << error;
        return index;
    }

    int addW9 (const std::string& description = "w9")
    {
        return addDevice (parse (description));
    }

    int addBrowser (const std::string& description = "browser")
    {
        return addDevice (parse (description));
    }

    static devsim::DeviceConfig parse (const std::string& description)
    {
        devsim::DeviceConfig config;
        std::string error;
        EXPECT_TRUE (devsim::DeviceConfig::parse (description, config, error)) << error;
        return config;
    }

    std::unique_ptr<W9EthernetDevice> connectW9 (int device, const juce::String& host = "127.0.0.1")
    {
        return std::make_unique<W9EthernetDevice> (host, "", simulator.getTcpPort (device));
    }

    std::unique_ptr<BrowserEthernetDevice> connectBrowser (int device, const juce::String& host = "127.0.0.1")
    {
        return std::make_unique<BrowserEthernetDevice> (host, "", simulator.getTcpPort (device));
    }

    /** Runs fn on the simulated device under the simulator's lock. */
    template <typename Fn>
    auto onDevice (int device, Fn&& fn)
    {
        using Result = decltype (fn (std::declval<devsim::SimulatedDevice&>()));
        Result result {};
        simulator.withDevice (device, [&] (devsim::SimulatedDevice& d) { result = fn (d); });
        return result;
    }

    void setFaults (int device, const std::string& words)
    {
        const auto answer = simulator.command ("fault " + std::to_string (device) + " " + words);
        ASSERT_EQ (answer.rfind ("ok", 0), 0u) << answer;
    }

    std::vector<devsim::SimFrame::Bytes> framesOf (int device)
    {
        return onDevice (device, [] (devsim::SimulatedDevice& d) {
            return std::vector<devsim::SimFrame::Bytes> (d.receivedFrames.begin(), d.receivedFrames.end());
        });
    }

    /** The requests a device has seen, as (command, argument 16-bit) pairs. */
    std::vector<std::pair<int, int>> requestsOf (int device)
    {
        std::vector<std::pair<int, int>> list;

        for (auto& f : framesOf (device))
            list.push_back ({ f[8], f[9] | (f[10] << 8) });

        return list;
    }

    long long requestCount (int device)
    {
        return onDevice (device, [] (devsim::SimulatedDevice& d) { return d.requestCount; });
    }

    int violations (int device)
    {
        return onDevice (device, [] (devsim::SimulatedDevice& d) { return d.violationCount; });
    }

    void clearRecords (int device)
    {
        simulator.withDevice (device, [] (devsim::SimulatedDevice& d) { d.clearRecords(); });
    }

    /** Waits (bounded) until the simulated device has seen count requests. */
    bool awaitRequests (int device, long long count, int timeoutMs = 2000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        while (std::chrono::steady_clock::now() < deadline)
        {
            if (requestCount (device) >= count)
                return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        return requestCount (device) >= count;
    }

    static std::vector<uint8_t> bytesOf (const devsim::SimFrame::Bytes& frame)
    {
        return { frame.begin(), frame.end() };
    }

    devsim::DeviceSimulator simulator { quietOptions() };

    static devsim::DeviceSimulator::Options quietOptions()
    {
        devsim::DeviceSimulator::Options options;
        options.udpPort = -1;
        options.logViolations = true;
        return options;
    }
};
}
