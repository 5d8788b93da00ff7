#pragma once

#include "SimulatedDevice.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace devsim
{
/** Plays any number of devices, each on its own address and TCP port, on one thread:
    the device protocol, each browser device's web page, UDP discovery answers and
    announcements, and a line-based control port on loopback.

    It sends only to the addresses it is told (announcement targets) and to the senders of
    requests that reach the addresses it listens on.
*/
class DeviceSimulator
{
public:
    struct Options
    {
        std::string udpAddress = "127.0.0.1";   // where discovery requests are heard
        int udpPort = 30303;   // 0: any free port; -1: no discovery at all
        std::vector<std::pair<std::string, int>> announceTargets;
        int announceIntervalMs = 0;   // 0: announce only at start and after restarts
        int controlPort = -1;   // on 127.0.0.1; 0: any free port; -1: none
        bool logViolations = true;
    };

    DeviceSimulator();
    explicit DeviceSimulator (const Options& options);
    ~DeviceSimulator();

    /** Adds a device and opens its listening sockets at once (so its ports are known).
        Returns its index, or -1 with the reason in error.
    */
    int addDevice (const DeviceConfig& config, std::string* error = nullptr);

    /** The same for a device given as its description ("w9@127.0.0.1:0,name=Studio A"). */
    int addDevice (const std::string& description, std::string* error = nullptr);

    /** Opens the discovery and control sockets and starts the thread. */
    bool start (std::string* error = nullptr);

    /** Stops the thread and closes every socket. */
    void stop();

    int getNumDevices() const;
    int getTcpPort (int device) const;
    int getHttpPort (int device) const;
    int getUdpPort() const;
    int getControlPort() const;

    /** How many TCP connections the device has accepted so far, and how many are open. */
    long long getAcceptedConnections (int device) const;
    int getOpenConnections (int device) const;

    /** Runs fn on a device with the simulator's lock held; returns false for a bad index. */
    bool withDevice (int device, const std::function<void (SimulatedDevice&)>& fn);

    /** Total protocol violations over all devices. */
    int getViolationCount() const;

    /** One line of the control language (see docs/simulator.md); returns the answer text. */
    std::string command (const std::string& line);

    /** Sends every device's announcement to the targets now. */
    void announceNow();

    /** Waits up to timeoutMs for stop() or the control command "quit"; true once stopped. */
    bool waitUntilStopped (int timeoutMs);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
}
