#include "SimW9Settings.h"

#include <cmath>
#include <cstdlib>

namespace devsim
{
namespace SimW9Settings
{
namespace
{
struct Range
{
    int first, last;   // parameter numbers
    int lowest, highest;   // the whole numbers it takes
    const char* what;
};

// clang-format off
const Range ranges[] =
{
    { 518,  518,  1, 3, "silence detection" },
    { 770,  777,  0, 7, "GPI assignment" },
    { 1024, 1024, 1, 6, "input routing" },
    { 1025, 1025, 1, 4, "output routing" },
    { 1026, 1026, 1, 3, "audio sync source" },
};
// clang-format on

std::string printable (const std::string& text)
{
    std::string out;

    for (const auto c : text)
        out += (unsigned char) c < 0x20 || c == 0x7f ? '?' : c;

    return out;
}
}

std::string checkWrite (int number, float value)
{
    for (auto& r : ranges)
    {
        if (number < r.first || number > r.last)
            continue;

        if (! std::isfinite (value) || value != std::floor (value) || value < (float) r.lowest || value > (float) r.highest)
            return "write parameter: " + std::to_string (value) + " is no " + r.what + " (" + std::to_string (number) + " takes " + std::to_string (r.lowest) + " to " + std::to_string (r.highest) + ")";
    }

    return {};
}

bool runCommand (SimulatedDevice& device, const std::string& line, const std::vector<std::string>& w, std::string& answer)
{
    if (w.empty() || ! device.isW9())
        return false;

    if (w[0] == "presets" && w.size() == 2)
    {
        answer = "ok 8";

        for (int p = 1; p <= 8; ++p)
            answer += "\n" + std::to_string (p) + " gpi=" + std::to_string ((int) device.getParameter (769 + p)) + " name=" + printable (device.getPresetName (p));

        return true;
    }

    if (w[0] == "presetname" && w.size() >= 3)
    {
        const auto preset = std::atoi (w[2].c_str());

        if (preset < 1 || preset > 8)
        {
            answer = "error presetname DEV 1..8 [TEXT]";
            return true;
        }

        if (w.size() > 3)
        {
            // The text is the rest of the line after the preset number, spaces included.
            const auto numberAt = line.find (w[2], line.find (w[1]) + w[1].size());
            const auto textAt = line.find (w[3], numberAt + w[2].size());
            device.setPresetName (preset, line.substr (textAt));
        }

        answer = "ok " + printable (device.getPresetName (preset));
        return true;
    }

    return false;
}
}
}
