#include "PlantSimulator.h"
#include "SimSockets.h"

#include <sys/socket.h>
#include <unistd.h>

namespace devsim
{
PlantSimulator::PlantSimulator (const DeviceSimulator::Options& o, int devicesPerShard)
    : options (o), perShard (devicesPerShard > 0 ? devicesPerShard : 50)
{
    // Every shard must listen on one port: a free one is taken now and held until they do.
    sockaddr_in a {};

    if (options.udpPort == 0 && makeAddress (options.udpAddress, 0, a))
    {
        portHolder = socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        setsockopt (portHolder, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));

        if (portHolder >= 0 && bind (portHolder, reinterpret_cast<sockaddr*> (&a), sizeof (a)) == 0)
            options.udpPort = boundPort (portHolder);
        else
            closeFd (portHolder);
    }
}

PlantSimulator::~PlantSimulator()
{
    stop();
    closeFd (portHolder);
}

DeviceSimulator* PlantSimulator::shardOf (int device, int& local) const
{
    if (device < 0 || device >= numDevices)
        return nullptr;

    local = device % perShard;
    return shards[(size_t) (device / perShard)].get();
}

int PlantSimulator::addDevice (const DeviceConfig& config, std::string* error)
{
    if (numDevices % perShard == 0)
        shards.push_back (std::make_unique<DeviceSimulator> (options));

    if (shards.back()->addDevice (config, error) < 0)
        return -1;

    return numDevices++;
}

bool PlantSimulator::start (std::string* error)
{
    for (auto& shard : shards)
        if (! shard->start (error))
            return false;

    closeFd (portHolder);
    return true;
}

void PlantSimulator::stop()
{
    for (auto& shard : shards)
        shard->stop();
}

int PlantSimulator::getTcpPort (int device) const
{
    int local = 0;
    auto* shard = shardOf (device, local);
    return shard != nullptr ? shard->getTcpPort (local) : -1;
}

int PlantSimulator::getUdpPort() const
{
    return shards.empty() ? -1 : shards.front()->getUdpPort();
}

long long PlantSimulator::getAcceptedConnections (int device) const
{
    int local = 0;
    auto* shard = shardOf (device, local);
    return shard != nullptr ? shard->getAcceptedConnections (local) : -1;
}

bool PlantSimulator::withDevice (int device, const std::function<void (SimulatedDevice&)>& fn)
{
    int local = 0;
    auto* shard = shardOf (device, local);
    return shard != nullptr && shard->withDevice (local, fn);
}

int PlantSimulator::getViolationCount() const
{
    int total = 0;

    for (auto& shard : shards)
        total += shard->getViolationCount();

    return total;
}
}
