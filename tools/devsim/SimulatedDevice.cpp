#include "SimulatedDevice.h"
#include "SimW9Settings.h"

#include <arpa/inet.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <random>
#include <sstream>

namespace devsim
{
namespace
{
std::vector<std::string> split (const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in (text);

    while (std::getline (in, part, separator))
        parts.push_back (part);

    return parts;
}

bool parseInt (const std::string& text, int& value)
{
    if (text.empty())
        return false;

    char* end = nullptr;
    const auto v = std::strtol (text.c_str(), &end, 0);

    if (end == nullptr || *end != 0 || v < -2147483647L || v > 2147483647L)
        return false;

    value = (int) v;
    return true;
}

bool parseVersion (const std::string& text, uint8_t (&version)[3])
{
    const auto parts = split (text, '.');

    if (parts.size() != 3)
        return false;

    for (size_t i = 0; i < 3; ++i)
    {
        int v = 0;

        if (! parseInt (parts[i], v) || v < 0 || v > 255)
            return false;

        version[i] = (uint8_t) v;
    }

    return true;
}

bool parseUnsigned (const std::string& text, uint32_t& value)
{
    if (text.empty())
        return false;

    char* end = nullptr;
    const auto v = std::strtoull (text.c_str(), &end, 0);

    if (end == nullptr || *end != 0 || v > 0xFFFFFFFFull || text[0] == '-')
        return false;

    value = (uint32_t) v;
    return true;
}

std::string firstBytes (const std::string& text, size_t count)
{
    return text.substr (0, std::min (count, text.size()));
}

// Text from a fixed field: up to the first zero byte.
std::string fieldText (const uint8_t* bytes, size_t count)
{
    size_t n = 0;
    while (n < count && bytes[n] != 0)
        ++n;

    return std::string (reinterpret_cast<const char*> (bytes), n);
}

// clang-format off
const std::pair<int, float> w9Defaults[] =
{
    // Upmixer
    { 0, 1.0f }, { 1, 0.0f }, { 2, 0.0f }, { 3, 0.0f }, { 4, 0.0f }, { 5, 50.0f }, { 6, 0.0f },
    { 7, 1.0f }, { 8, 0.0f }, { 9, 0.0f }, { 10, 0.0f }, { 11, 0.0f }, { 12, 1.0f },
    // Downmixer
    { 257, 1.0f }, { 258, 0.0f }, { 259, -3.0f }, { 260, -3.0f }, { 261, -3.0f }, { 262, -6.0f },
    { 263, -10.0f }, { 264, 0.0f }, { 265, 0.0f }, { 266, 1.0f },
    // Signal flow, silence detection
    { 517, 1.0f }, { 518, 1.0f },
    // Presets: recall, store, GPI assignments
    { 768, 0.0f }, { 769, 0.0f }, { 770, 0.0f }, { 771, 0.0f }, { 772, 0.0f }, { 773, 0.0f },
    { 774, 0.0f }, { 775, 0.0f }, { 776, 0.0f }, { 777, 0.0f },
    // Setup: routing, sync source, DHCP, broadcast
    { 1024, 1.0f }, { 1025, 1.0f }, { 1026, 1.0f }, { 1027, 0.0f }, { 1028, 0.0f }, { 1029, 0.0f },
    { 1030, 0.0f }, { 1031, 0.0f }, { 1032, 0.0f }, { 1033, 0.0f }, { 1034, 0.0f }, { 1035, 1.0f },
    // Status flags: input locks, sync, control, metadata, supplies, processors
    { 1280, 1.0f }, { 1281, 1.0f }, { 1282, 1.0f }, { 1283, 1.0f }, { 1284, 0.0f }, { 1285, 1.0f },
    { 1286, 1.0f }, { 1287, 0.0f }, { 1288, 0.0f }, { 1289, 1.0f }, { 1290, 0.0f }, { 1291, 0.0f },
    { 1292, 1.0f }, { 1293, 1.0f }, { 1294, 1.0f }, { 1295, 1.0f }, { 1296, 1.0f }, { 1297, 0.0f },
};
// clang-format on

bool isStatusFlag (int number) { return number >= 1280 && number <= 1297; }
bool isPresetSetting (int number)
{
    return (number >= 0 && number <= 12 && number != 7) || (number >= 257 && number <= 265) || number == 517 || number == 518 || number == 1024 || number == 1025;
}
}

//==============================================================================
bool Faults::apply (const std::string& word)
{
    const auto colon = word.find (':');
    const auto key = word.substr (0, colon);
    int value = 0;
    const bool hasValue = colon != std::string::npos && parseInt (word.substr (colon + 1), value) && value >= 0;

    if (key == "none" || key == "clear")
    {
        *this = Faults();
        return true;
    }
    if (key == "refuse")
    {
        refuse = true;
        return true;
    }
    if (key == "no-refuse")
    {
        refuse = false;
        return true;
    }
    if (key == "silent")
    {
        silent = true;
        return true;
    }
    if (key == "no-silent")
    {
        silent = false;
        return true;
    }
    if (key == "split")
    {
        split = true;
        return true;
    }
    if (key == "no-split")
    {
        split = false;
        return true;
    }
    if (key == "garbage")
    {
        garbage = true;
        return true;
    }
    if (key == "no-garbage")
    {
        garbage = false;
        return true;
    }
    if (key == "udp-silent")
    {
        udpSilent = true;
        return true;
    }
    if (key == "no-udp-silent")
    {
        udpSilent = false;
        return true;
    }
    if (key == "vanished")
    {
        vanished = true;
        return true;
    }
    if (key == "no-vanished")
    {
        vanished = false;
        return true;
    }
    if (key == "answer-writes")
    {
        answerWrites = true;
        return true;
    }
    if (key == "no-answer-writes")
    {
        answerWrites = false;
        return true;
    }
    if (key == "late" && hasValue)
    {
        lateMs = value;
        return true;
    }
    if (key == "short" && hasValue)
    {
        shortBytes = std::min (value, 63);
        return true;
    }
    if (key == "close-after" && hasValue)
    {
        closeAfter = value;
        return true;
    }
    if (key == "stall-block" && hasValue)
    {
        stallBlock = value;
        return true;
    }
    if (key == "no-stall-block")
    {
        stallBlock = -1;
        return true;
    }

    return false;
}

std::string Faults::describe() const
{
    std::string text;
    const auto add = [&text] (const std::string& w) { text += (text.empty() ? "" : " ") + w; };

    if (refuse)
        add ("refuse");
    if (silent)
        add ("silent");
    if (lateMs > 0)
        add ("late:" + std::to_string (lateMs));
    if (split)
        add ("split");
    if (shortBytes > 0)
        add ("short:" + std::to_string (shortBytes));
    if (garbage)
        add ("garbage");
    if (closeAfter > 0)
        add ("close-after:" + std::to_string (closeAfter));
    if (answerWrites)
        add ("answer-writes");
    if (udpSilent)
        add ("udp-silent");
    if (vanished)
        add ("vanished");
    if (stallBlock >= 0)
        add ("stall-block:" + std::to_string (stallBlock));

    return text.empty() ? "none" : text;
}

//==============================================================================
bool DeviceConfig::parse (const std::string& description, DeviceConfig& config, std::string& error)
{
    config = DeviceConfig();
    const auto fields = split (description, ',');

    if (fields.empty())
    {
        error = "empty device description";
        return false;
    }

    const auto& head = fields[0];
    const auto at = head.find ('@');
    const auto kind = head.substr (0, at);

    if (kind == "w9" || kind == "W9")
        config.kind = Kind::w9;
    else if (kind == "browser")
        config.kind = Kind::browser;
    else
    {
        error = "unknown device kind \"" + kind + "\" (w9 or browser)";
        return false;
    }

    if (at != std::string::npos)
    {
        auto where = head.substr (at + 1);
        const auto colon = where.find (':');

        if (colon != std::string::npos)
        {
            if (! parseInt (where.substr (colon + 1), config.tcpPort) || config.tcpPort < 0 || config.tcpPort > 65535)
            {
                error = "bad TCP port in \"" + head + "\"";
                return false;
            }

            where = where.substr (0, colon);
        }

        in_addr a {};

        if (inet_pton (AF_INET, where.c_str(), &a) != 1)
        {
            error = "bad IPv4 address \"" + where + "\"";
            return false;
        }

        config.address = where;
    }

    for (size_t i = 1; i < fields.size(); ++i)
    {
        const auto& field = fields[i];
        const auto eq = field.find ('=');
        const auto key = field.substr (0, eq);
        const auto value = eq == std::string::npos ? std::string() : field.substr (eq + 1);
        int number = 0;
        bool ok = true;

        if (key == "name")
            config.name = value;
        else if (key == "mac")
            config.mac = value;
        else if (key == "model")
            ok = value.size() == 4 && (config.model = value, true);
        else if (key == "location")
            config.location = value;
        else if (key == "http")
            ok = value == "none" ? (config.httpPort = noWebPage, true)
                                 : parseInt (value, config.httpPort) && config.httpPort >= -1 && config.httpPort <= 65535;
        else if (key == "hw")
            ok = parseVersion (value, config.hardware);
        else if (key == "fw")
            ok = parseVersion (value, config.firmware);
        else if (key == "newfw")
            ok = parseVersion (value, config.newFirmware) && (config.reportsNewFirmware = true, true);
        else if (key == "update")
            ok = parseInt (value, number) && (config.updateMode = number != 0, true);
        else if (key == "restart")
            ok = parseInt (value, config.restartMs) && config.restartMs >= 0;
        else if (key == "flashmode")
            ok = parseInt (value, number) && (config.flashMode = (uint32_t) number, true);
        else if (key == "copy")
            ok = parseInt (value, number) && (config.copyEnable = (uint32_t) number, true);
        else if (key == "flashbase")
            ok = parseUnsigned (value, config.flashBase);
        else if (key == "staging")
            ok = parseUnsigned (value, config.flashStaging);
        else if (key == "props")
            ok = value == "none" && (config.defaultProperties = false, true);
        else if (key == "prop" || key == "roprop")
        {
            const auto inner = value.find ('=');
            ok = inner != std::string::npos && inner > 0;

            if (ok)
                config.extraProperties.push_back ({ value.substr (0, inner), value.substr (inner + 1), key == "prop" });
        }
        else if (key == "fault")
            ok = config.faults.apply (value);
        else
            ok = false;

        if (! ok)
        {
            error = "bad option \"" + field + "\"";
            return false;
        }
    }

    return true;
}

//==============================================================================
SimulatedDevice::SimulatedDevice (const DeviceConfig& c)
    : faults (c.faults), updateMode (c.updateMode), config (c), started (std::chrono::steady_clock::now())
{
    model = ! config.model.empty() ? config.model : (isW9() ? "PLV2" : "NQP4");

    if (! config.mac.empty())
    {
        mac = config.mac;
    }
    else
    {
        in_addr a {};
        inet_pton (AF_INET, config.address.c_str(), &a);
        const auto* b = reinterpret_cast<const uint8_t*> (&a.s_addr);
        char text[32];
        std::snprintf (text, sizeof (text), "02-5A-%02X-%02X-%02X-%02X", b[2], b[3],
                       (unsigned) ((config.tcpPort >> 8) & 0xff), (unsigned) (config.tcpPort & 0xff));
        mac = text;
    }

    const auto defaultName = config.name.empty() ? (isW9() ? std::string ("W9 ") : std::string (model + " ")) + config.address
                                                 : config.name;

    if (isW9())
    {
        deviceName = firstBytes (defaultName, 16);

        for (int p = 0; p < 8; ++p)
            presetNames[p] = "Preset " + std::to_string (p + 1);

        for (auto& d : w9Defaults)
            parameters[d.first] = d.second;
    }
    else
    {
        if (config.defaultProperties)
        {
            // clang-format off
            properties = {
                { "DeviceName", firstBytes (defaultName, 32), true },
                { "DeviceModel", model, false },
                { "DeviceType", "Audio Monitor", false },
                { "Location", config.location, true },
                { "Contact", "Engineering", true },
            };
            // clang-format on
        }

        for (auto& extra : config.extraProperties)
        {
            bool replaced = false;

            for (auto& p : properties)
                if (p.name == extra.name)
                    p = extra, replaced = true;

            if (! replaced)
                properties.push_back (extra);
        }

        // clang-format off
        configuration = {
            "# " + model + " Configuration File\n",
            "Name=" + firstBytes (defaultName, 40) + "\n",
            "Location=" + firstBytes (config.location, 36) + "\n",
            "Input1Gain=0.0\n",
            "Input2Gain=-6.0\n",
            "MeterMode=PPM\n",
        };
        // clang-format on

        flashInfo[0] = config.flashBase;
        flashInfo[1] = config.copyEnable;
        flashInfo[2] = config.flashMode;
        flashInfo[3] = config.flashStaging;
    }
}

std::string SimulatedDevice::getName() const
{
    if (isW9())
        return deviceName;

    return firstBytes (getPropertyValue ("DeviceName"), 16);
}

float SimulatedDevice::getParameter (int number) const
{
    const auto it = parameters.find (number);
    return it != parameters.end() ? it->second : 0.0f;
}

std::string SimulatedDevice::getPresetName (int preset) const
{
    return preset >= 1 && preset <= 8 ? presetNames[preset - 1] : std::string();
}

void SimulatedDevice::setPresetName (int preset, const std::string& name)
{
    if (preset >= 1 && preset <= 8)
        presetNames[preset - 1] = firstBytes (name, 16);
}

bool SimulatedDevice::setPropertyValue (const std::string& name, const std::string& value)
{
    for (auto& p : properties)
    {
        if (p.name == name)
        {
            p.value = value;
            return true;
        }
    }

    if (isW9() && name == "DeviceName")
    {
        deviceName = firstBytes (value, 16);
        return true;
    }

    return false;
}

std::string SimulatedDevice::getPropertyValue (const std::string& name) const
{
    if (isW9() && name == "DeviceName")
        return deviceName;

    for (auto& p : properties)
        if (p.name == name)
            return p.value;

    return {};
}

void SimulatedDevice::addViolation (const std::string& text)
{
    ++violationCount;
    violations.push_back (text);

    while (violations.size() > 200)
        violations.pop_front();

    if (logViolations)
        std::cerr << "zvk-devsim: " << config.address << ":" << config.tcpPort << " (" << model << "): " << text << std::endl;
}

void SimulatedDevice::clearRecords()
{
    violationCount = 0;
    violations.clear();
    receivedFrames.clear();
    requestCount = 0;
}

std::vector<uint8_t> SimulatedDevice::discoveryReply() const
{
    std::vector<uint8_t> reply (36, 0);
    auto label = firstBytes (model + " " + getName(), 14);
    label.resize (14, ' ');
    std::memcpy (reply.data(), label.data(), 14);
    reply[14] = '\r';
    reply[15] = '\n';
    std::memcpy (reply.data() + 17, mac.data(), std::min<size_t> (17, mac.size()));
    reply[34] = '\r';
    reply[35] = '\n';
    return reply;
}

//==============================================================================
SimFrame::Bytes SimulatedDevice::reply (const uint8_t* request, const uint8_t* data, size_t dataSize, uint8_t dataLengthByte) const
{
    return SimFrame::encodeReply (model, request[8], dataLengthByte, request + 9, data, dataSize);
}

SimulatedDevice::Outcome SimulatedDevice::handleRequest (const uint8_t* frame)
{
    ++requestCount;
    SimFrame::Bytes copy;
    std::memcpy (copy.data(), frame, SimFrame::size);
    receivedFrames.push_back (copy);

    while (receivedFrames.size() > 16384)
        receivedFrames.pop_front();

    for (auto& problem : SimFrame::checkRequest (frame))
        addViolation (problem);

    Outcome outcome;
    const auto* rule = SimFrame::findRule (frame[8]);

    if (rule == nullptr)
        return outcome;   // unknown: the device stays silent

    if (rule->family != SimFrame::Family::both && (rule->family == SimFrame::Family::w9) != isW9())
    {
        addViolation (std::string (rule->name) + " is not a command of a " + (isW9() ? "W9" : "browser device"));

        if (rule->hasReply)
        {
            outcome.hasReply = true;
            outcome.reply = reply (frame, nullptr, 0);
        }

        return outcome;
    }

    if (! handleCommon (frame, outcome))
    {
        if (isW9())
            handleW9 (frame, outcome);
        else
            handleBrowser (frame, outcome);
    }

    if (! rule->hasReply && faults.answerWrites && ! outcome.hasReply)
    {
        outcome.hasReply = true;
        outcome.reply = reply (frame, nullptr, 0);
    }

    return outcome;
}

bool SimulatedDevice::handleCommon (const uint8_t* frame, Outcome& outcome)
{
    const auto command = frame[8];
    uint8_t data[SimFrame::size] = {};

    switch (command)
    {
        case 0x15:
        {
            const auto& hw = config.hardware;
            const auto& fw = config.firmware;
            data[0] = hw[2];
            data[1] = hw[1];
            data[2] = hw[0];
            data[4] = fw[2];
            data[5] = fw[1];
            data[6] = fw[0];
            SimFrame::put32 (data + 8, updateMode ? 0x8000u : 0x0001u);
            data[12] = updateMode ? 1 : 0;
            outcome.hasReply = true;
            outcome.reply = reply (frame, data, 16);
            return true;
        }

        case 0x22:
        {
            const auto selector = frame[9];
            std::string text;

            if (selector == 0)
                text = getName();
            else if (isW9() && selector <= 8)
                text = presetNames[selector - 1];
            else
                addViolation ("read name: no name with selector " + std::to_string (selector));

            std::memcpy (data, text.data(), std::min<size_t> (16, text.size()));
            outcome.hasReply = true;
            outcome.reply = reply (frame, data, 16);
            return true;
        }

        case 0x28:
        {
            const auto number = SimFrame::get16 (frame + 9);
            in_addr a {};
            inet_pton (AF_INET, config.address.c_str(), &a);

            if (number == 1030)
            {
                std::memcpy (data, &a.s_addr, 4);
            }
            else if (number == 1033)
            {
                data[0] = data[1] = data[2] = 255;
            }
            else if (number == 1032)
            {
                unsigned b[6] = {};

                if (std::sscanf (mac.c_str(), "%02X-%02X-%02X-%02X-%02X-%02X", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) == 6)
                    for (int i = 0; i < 6; ++i)
                        data[i] = (uint8_t) b[i];
            }
            else
            {
                addViolation ("read network parameter: no parameter " + std::to_string (number));
            }

            outcome.hasReply = true;
            outcome.reply = reply (frame, data, 8);
            return true;
        }

        case 0x80:
            outcome.restart = true;
            outcome.restartIntoUpdateMode = frame[9] != 0;
            return true;

        default:
            return false;
    }
}

void SimulatedDevice::writeParameter (int number, float value)
{
    if (! hasParameter (number))
    {
        addViolation ("write parameter: no parameter " + std::to_string (number));
        return;
    }

    if (isStatusFlag (number))
    {
        addViolation ("write parameter: " + std::to_string (number) + " is a read-only status flag");
        return;
    }

    if (const auto problem = SimW9Settings::checkWrite (number, value); ! problem.empty())
    {
        addViolation (problem);
        return;
    }

    parameters[number] = value;
    const auto preset = (int) value;

    if ((number == 768 || number == 769) && (preset < 1 || preset > 8))
    {
        addViolation ("preset " + std::to_string (preset) + " does not exist");
        return;
    }

    if (number == 768 && presets.count (preset) != 0)
        for (auto& setting : presets[preset])
            parameters[setting.first] = setting.second;

    if (number == 769)
    {
        auto& stored = presets[preset];
        stored.clear();

        for (auto& p : parameters)
            if (isPresetSetting (p.first))
                stored[p.first] = p.second;
    }
}

void SimulatedDevice::blockLevels (int block, uint8_t* data32) const
{
    if (const auto fixed = fixedLevels.find (block); fixed != fixedLevels.end())
    {
        for (int channel = 0; channel < 8; ++channel)
            SimFrame::putFloat (data32 + 4 * channel, fixed->second[(size_t) channel]);

        return;
    }

    const auto t = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();

    for (int channel = 0; channel < 8; ++channel)
    {
        const auto phase = t * (1.3 + 0.17 * channel) + channel + 4 * block;
        const auto level = 0.35 + 0.3 * std::sin (phase) + 0.05 * std::sin (7.1 * phase);
        SimFrame::putFloat (data32 + 4 * channel, (float) std::max (0.0, level));
    }
}

void SimulatedDevice::handleW9 (const uint8_t* frame, Outcome& outcome)
{
    uint8_t data[SimFrame::size] = {};

    switch (frame[8])
    {
        case 0x18:
        {
            const auto number = SimFrame::get16 (frame + 9);

            if (! hasParameter (number))
                addViolation ("read parameter: no parameter " + std::to_string (number));

            SimFrame::putFloat (data, getParameter (number));
            outcome.hasReply = true;
            outcome.reply = reply (frame, data, 4);
            break;
        }

        case 0x17:
            writeParameter (SimFrame::get16 (frame + 9), SimFrame::getFloat (frame + SimFrame::dataOffset));
            break;

        case 0x20:
        {
            const auto block = frame[9];

            if (block <= 1)
                blockLevels (block, data);
            else
                addViolation ("read parameter block: no block " + std::to_string (block));

            outcome.hasReply = true;
            outcome.reply = reply (frame, data, 32);
            break;
        }

        case 0x24:
        {
            const auto* d = frame + SimFrame::dataOffset;
            const auto selector = d[16];
            const auto text = fieldText (d, 16);

            if (selector == 0)
                deviceName = text;
            else if (selector <= 8)
                presetNames[selector - 1] = text;
            else
                addViolation ("write name: no name with selector " + std::to_string (selector));

            break;
        }

        case 0x03:
        case 0x01:
            handleFirmware (frame, outcome);
            break;

        default:
            break;
    }
}

void SimulatedDevice::receiveConfigurationLine (const std::string& line)
{
    if (line.rfind ("# ", 0) == 0 && line.find ("Configuration File") != std::string::npos)
    {
        incomingConfiguration.clear();
        receivingConfiguration = true;
    }

    if (! receivingConfiguration)
    {
        incomingConfiguration = configuration;
        receivingConfiguration = true;
    }

    incomingConfiguration.push_back (line);
    configuration = incomingConfiguration;
}

void SimulatedDevice::handleBrowser (const uint8_t* frame, Outcome& outcome)
{
    uint8_t data[SimFrame::size] = {};
    const auto* d = frame + SimFrame::dataOffset;
    const auto index = frame[9];

    switch (frame[8])
    {
        case 0x2A:
            data[0] = (uint8_t) std::min<size_t> (255, properties.size());
            outcome.reply = reply (frame, data, 1);
            break;

        case 0x2F:
        case 0x2C:
        {
            if (index < properties.size())
            {
                const auto& p = properties[index];
                const auto& text = frame[8] == 0x2F ? p.name : p.value;
                std::memcpy (data, text.data(), std::min<size_t> (32, text.size()));
            }
            else
            {
                addViolation ("no property " + std::to_string (index));
            }

            outcome.reply = reply (frame, data, 32);

            if (frame[8] == 0x2F && index < properties.size())
                outcome.reply[9] = properties[index].editable ? 1 : 0, outcome.reply[63] = SimFrame::checksum (outcome.reply.data());

            break;
        }

        case 0x2E:
        {
            const auto text = std::string (reinterpret_cast<const char*> (d), std::min<size_t> (frame[7], SimFrame::maxText));

            if (index >= properties.size())
                addViolation ("write property value: no property " + std::to_string (index));
            else if (! properties[index].editable)
                addViolation ("write property value: " + properties[index].name + " is read-only");
            else
                properties[index].value = text;

            return;
        }

        case 0x35:
            receiveConfigurationLine (std::string (reinterpret_cast<const char*> (d), std::min<size_t> (frame[7], SimFrame::maxText)));
            return;

        case 0x36:
        {
            static constexpr size_t lineLimit = 50;
            size_t line = 0;

            if (index == 0)
                line = 0, receivingConfiguration = false;
            else
                line = (size_t) configurationCursor + 1;

            configurationCursor = (int) line;
            const auto text = line < configuration.size() ? configuration[line] : std::string();
            std::memcpy (data, text.data(), std::min (lineLimit, text.size()));
            const bool more = line + 1 < configuration.size();
            outcome.reply = reply (frame, data, lineLimit, more ? 1 : 0);
            break;
        }

        case 0x38:
        case 0x81:
        case 0x83:
        case 0x84:
        case 0x85:
            handleFlash (frame, outcome);
            return;

        default:
            return;
    }

    outcome.hasReply = true;
}
}
