#pragma once

#include "DeviceSimulator.h"

#include <memory>
#include <string>
#include <vector>

namespace devsim
{
/** A plant too large for one simulator thread: its devices are spread over several
    simulators of a few dozen devices each, every one on a thread of its own, so that a
    request wakes a thread that watches a few dozen sockets rather than thousands.

    Discovery: every shard listens on the same UDP address and port. With the loopback
    broadcast address (127.255.255.255) each shard hears one request and its devices answer,
    so that the plant answers one request as one simulator would.
*/
class PlantSimulator
{
public:
    /** options apply to every shard; with udpPort 0 the first shard's free port is shared. */
    PlantSimulator (const DeviceSimulator::Options& options, int devicesPerShard = 50);
    ~PlantSimulator();

    /** Adds a device to the current shard (opening its sockets); its plant-wide index, or -1. */
    int addDevice (const DeviceConfig& config, std::string* error = nullptr);

    bool start (std::string* error = nullptr);
    void stop();

    int getNumDevices() const { return numDevices; }
    int getTcpPort (int device) const;
    int getUdpPort() const;
    long long getAcceptedConnections (int device) const;
    bool withDevice (int device, const std::function<void (SimulatedDevice&)>& fn);
    int getViolationCount() const;

private:
    DeviceSimulator* shardOf (int device, int& local) const;

    DeviceSimulator::Options options;
    const int perShard;
    int portHolder = -1;
    int numDevices = 0;
    std::vector<std::unique_ptr<DeviceSimulator>> shards;
};
}
