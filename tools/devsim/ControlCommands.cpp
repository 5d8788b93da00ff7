#include "ControlCommands.h"
#include "ControlUpdateCommands.h"
#include "SimRequestLog.h"
#include "SimW9Settings.h"
#include "SimFrame.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

namespace devsim
{
namespace
{
std::vector<std::string> splitWords (const std::string& line)
{
    std::vector<std::string> result;
    std::istringstream in (line);
    std::string w;

    while (in >> w)
        result.push_back (w);

    return result;
}

// "ok HEAD" and then the lines; HEAD is the number of lines unless given.
std::string lines (const std::vector<std::string>& list, std::string head = {})
{
    std::string text = "ok " + (head.empty() ? std::to_string (list.size()) : head);

    for (auto& l : list)
        text += "\n" + l;

    return text;
}
}

std::string ControlCommands::printable (const std::string& text)
{
    std::string out;

    for (auto c : text)
    {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if ((unsigned char) c < 0x20)
            out += '?';
        else
            out += c;
    }

    return out;
}

int ControlCommands::resolveDevice (const std::string& text)
{
    char* end = nullptr;
    const auto index = std::strtol (text.c_str(), &end, 10);

    if (! text.empty() && end != nullptr && *end == 0 && index >= 0 && index < (long) target.getNumDevices())
        return (int) index;

    for (int i = 0; i < target.getNumDevices(); ++i)
    {
        auto& device = target.getDevice (i);
        const auto& address = device.getConfig().address;

        if (text == address || text == address + ":" + std::to_string (target.getDeviceTcpPort (i)) || text == device.getMac())
            return i;
    }

    return -1;
}

std::string ControlCommands::describe (int i)
{
    auto& sim = target.getDevice (i);
    const auto httpPort = target.getDeviceHttpPort (i);

    return std::to_string (i) + " " + (sim.isW9() ? "w9" : "browser") + " " + sim.getModel() + " " + sim.getConfig().address + ":" + std::to_string (target.getDeviceTcpPort (i)) + " http=" + (httpPort >= 0 ? std::to_string (httpPort) : std::string ("-")) + " mac=" + sim.getMac() + " update=" + (sim.updateMode ? "1" : "0") + " connections=" + std::to_string (target.getDeviceConnections (i)) + " faults=" + sim.faults.describe() + " violations=" + std::to_string (sim.violationCount) + " name=" + printable (sim.getName());
}

std::string ControlCommands::run (const std::string& line)
{
    const auto w = splitWords (line);

    if (w.empty())
        return "error empty command";

    const auto& verb = w[0];

    if (verb == "help")
        return "ok list | fault DEV WORD... | alarm DEV psu1|psu2|vref|sync1|sync2|sync3 on|off | param DEV NUM [VALUE]"
               " | property DEV NAME [VALUE...] | name DEV [PRESET] | presetname DEV P [TEXT...] | presets DEV | config DEV | discovery DEV | violations [DEV] | frames DEV [COUNT]"
               " | requests DEV [COUNT] | levels DEV 0|1 auto|V1..V8 | clear DEV | update DEV on|off | firmware DEV [image]"
               " | flash DEV ADDRESS COUNT [crc] | flashinfo DEV [W0 W1 W2 W3] | flashimage DEV [ADDRESS] | announce | quit";

    if (verb == "list")
    {
        std::vector<std::string> list;

        for (int i = 0; i < target.getNumDevices(); ++i)
            list.push_back (describe (i));

        return lines (list);
    }

    if (verb == "announce")
    {
        for (int i = 0; i < target.getNumDevices(); ++i)
            target.announce (i);

        return "ok";
    }

    if (verb == "quit")
    {
        target.requestStop();
        return "ok";
    }

    if (verb == "violations" && w.size() == 1)
    {
        int total = 0;
        std::vector<std::string> list;

        for (int i = 0; i < target.getNumDevices(); ++i)
        {
            auto& device = target.getDevice (i);
            total += device.violationCount;

            for (auto& v : device.violations)
                list.push_back (device.getConfig().address + ": " + v);
        }

        return lines (list, std::to_string (total) + " " + std::to_string (list.size()));
    }

    if (w.size() < 2)
        return "error " + verb + " needs a device";

    const auto index = resolveDevice (w[1]);

    if (index < 0)
        return "error no device " + w[1];

    return deviceCommand (line, w, index);
}

std::string ControlCommands::deviceCommand (const std::string& line, const std::vector<std::string>& w, int index)
{
    const auto& verb = w[0];
    auto& sim = target.getDevice (index);

    if (std::string answer; SimRequestLog::runCommand (sim, w, answer))
        return answer;

    if (std::string answer; SimW9Settings::runCommand (sim, line, w, answer))
        return answer;

    if (verb == "fault")
    {
        for (size_t i = 2; i < w.size(); ++i)
            if (! sim.faults.apply (w[i]))
                return "error unknown fault " + w[i];

        target.faultsChanged();
        return "ok " + sim.faults.describe();
    }

    if (verb == "alarm" && w.size() == 4)
    {
        // clang-format off
        static const std::map<std::string, int> alarms = {
            { "psu1", 1292 }, { "psu2", 1293 }, { "vref", 1289 }, { "sync1", 1285 }, { "sync2", 1286 }, { "sync3", 1287 }
        };
        // clang-format on

        const auto it = alarms.find (w[2]);

        if (it == alarms.end() || (w[3] != "on" && w[3] != "off"))
            return "error alarm DEV psu1|psu2|vref|sync1|sync2|sync3 on|off";

        sim.setParameter (it->second, w[3] == "on" ? 1.0f : 0.0f);
        return "ok";
    }

    if (verb == "param" && (w.size() == 3 || w.size() == 4))
    {
        const auto number = std::atoi (w[2].c_str());

        if (w.size() == 4)
            sim.setParameter (number, std::strtof (w[3].c_str(), nullptr));

        return "ok " + std::to_string (sim.getParameter (number));
    }

    if (verb == "property" && w.size() >= 3)
    {
        if (w.size() > 3)
        {
            const auto valueStart = line.find (w[3], line.find (w[2]) + w[2].size());

            if (! sim.setPropertyValue (w[2], line.substr (valueStart)))
                return "error no property " + w[2];
        }

        return "ok " + printable (sim.getPropertyValue (w[2]));
    }

    if (verb == "name")
        return "ok " + printable (w.size() > 2 ? sim.getPresetName (std::atoi (w[2].c_str())) : sim.getName());

    if (verb == "discovery")
        return "ok " + std::to_string (sim.discoveryRequests);

    if (verb == "config")
    {
        std::vector<std::string> list;

        for (auto& l : sim.configuration)
            list.push_back (printable (l));

        return lines (list);
    }

    if (verb == "violations")
        return lines ({ sim.violations.begin(), sim.violations.end() },
                      std::to_string (sim.violationCount) + " " + std::to_string (sim.violations.size()));

    if (verb == "frames")
    {
        const auto count = w.size() > 2 ? (size_t) std::max (0, std::atoi (w[2].c_str())) : (size_t) 16;
        std::vector<std::string> list;
        const auto& frames = sim.receivedFrames;

        for (auto i = frames.size() > count ? frames.size() - count : 0; i < frames.size(); ++i)
            list.push_back (SimFrame::toHex (frames[i].data(), frames[i].size()));

        return lines (list);
    }

    if (verb == "clear")
    {
        sim.clearRecords();
        return "ok";
    }

    if (verb == "update" && w.size() == 3)
    {
        sim.updateMode = w[2] == "on";
        return "ok";
    }

    std::string answer;

    if (runUpdateCommand (w, sim, answer))
        return answer;

    return "error unknown command: " + line;
}
}
