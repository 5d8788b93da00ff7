#pragma once

#include "SimulatedDevice.h"

#include <string>
#include <vector>

namespace devsim
{
/** The simulator's line-based control language (see docs/simulator.md): each line is one
    command and gets one answer, "ok ..." or "error ...". It works on whatever the Target gives
    it; the simulator calls it with its lock held.
*/
class ControlCommands
{
public:
    struct Target
    {
        virtual ~Target() = default;
        virtual int getNumDevices() const = 0;
        virtual SimulatedDevice& getDevice (int index) = 0;
        virtual int getDeviceTcpPort (int index) const = 0;
        virtual int getDeviceHttpPort (int index) const = 0;   // -1: no web page
        virtual int getDeviceConnections (int index) const = 0;
        virtual void announce (int index) = 0;
        virtual void faultsChanged() = 0;
        virtual void requestStop() = 0;
    };

    explicit ControlCommands (Target& t) : target (t) {}

    std::string run (const std::string& line);

    /** Control characters made visible, so an answer stays on one line. */
    static std::string printable (const std::string& text);

private:
    int resolveDevice (const std::string& text);
    std::string describe (int index);
    std::string deviceCommand (const std::string& line, const std::vector<std::string>& words, int index);

    Target& target;
};
}
