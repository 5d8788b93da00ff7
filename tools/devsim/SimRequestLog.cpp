#include "SimRequestLog.h"

#include <cstdio>
#include <cstdlib>

namespace devsim
{
namespace SimRequestLog
{
namespace
{
std::string number (float value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%g", (double) value);
    return text;
}
}

std::string describe (const uint8_t* frame)
{
    const auto command = frame[8];
    const auto argument = SimFrame::get16 (frame + 9);

    switch (command)
    {
        case 0x18: return "read " + std::to_string (argument);
        case 0x17: return "write " + std::to_string (argument) + " " + number (SimFrame::getFloat (frame + SimFrame::dataOffset));
        case 0x20: return "block " + std::to_string (frame[9]);
        case 0x22: return "name " + std::to_string (frame[9]);
        case 0x24: return "write name " + std::to_string (frame[SimFrame::dataOffset + 16]);
        case 0x80: return std::string ("set update mode ") + (frame[9] != 0 ? "1" : "0");
        default: break;
    }

    if (const auto* rule = SimFrame::findRule (command))
        return rule->name;

    char text[32];
    std::snprintf (text, sizeof (text), "unknown 0x%02X", (unsigned) command);
    return text;
}

std::vector<std::string> entries (const SimulatedDevice& device, int count)
{
    const auto& frames = device.receivedFrames;
    const auto total = frames.size();
    const auto first = count >= 0 && (size_t) count < total ? total - (size_t) count : 0;

    std::vector<std::string> list;

    for (auto i = first; i < total; ++i)
        list.push_back (describe (frames[i].data()));

    return list;
}

bool setLevels (SimulatedDevice& device, int block, const std::vector<float>& levels)
{
    if (block < 0 || block > 1 || (! levels.empty() && levels.size() != 8))
        return false;

    if (levels.empty())
        device.fixedLevels.erase (block);
    else
        std::copy (levels.begin(), levels.end(), device.fixedLevels[block].begin());

    return true;
}

bool runCommand (SimulatedDevice& device, const std::vector<std::string>& w, std::string& answer)
{
    if (w.empty())
        return false;

    if (w[0] == "requests")
    {
        const auto list = entries (device, w.size() > 2 ? std::max (0, std::atoi (w[2].c_str())) : 16);
        answer = "ok " + std::to_string (list.size());

        for (auto& entry : list)
            answer += "\n" + entry;

        return true;
    }

    if (w[0] == "levels")
    {
        std::vector<float> levels;

        if (w.size() == 11)
            for (size_t i = 3; i < w.size(); ++i)
                levels.push_back (std::strtof (w[i].c_str(), nullptr));

        const bool shapeOk = w.size() == 11 || (w.size() == 4 && w[3] == "auto");
        const auto ok = w.size() >= 3 && shapeOk && setLevels (device, std::atoi (w[2].c_str()), levels);
        answer = ok ? "ok" : "error levels DEV 0|1 auto|V1 V2 V3 V4 V5 V6 V7 V8";
        return true;
    }

    return false;
}
}
}
