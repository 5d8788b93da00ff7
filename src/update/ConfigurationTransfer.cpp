#include "update/ConfigurationTransfer.h"

bool ConfigurationTransfer::readConfiguration (BrowserDevice& device, ConfigurationLines& lines,
                                               const std::function<bool()>& shouldStop)
{
    lines.clear();
    const auto lock = device.lockExchanges();

    bool first = true;
    bool more = false;
    bool ok = false;

    do
    {
        if (shouldStop != nullptr && shouldStop())
            return false;

        std::string line;
        ok = device.readConfigurationLine (first, line, more);
        first = false;

        if (ok)
            lines.push_back (std::move (line));
    } while (ok && more && lines.size() < maxConfigurationLines);

    return ok && ! more;
}

bool ConfigurationTransfer::writeConfiguration (BrowserDevice& device, const ConfigurationLines& lines)
{
    if (lines.empty() || ! allLinesFit (lines))
        return false;

    const auto lock = device.lockExchanges();

    for (const auto& line : lines)
    {
        if (! device.isConnected())
            return false;

        if (! device.writeConfigurationLine (line))
            return false;
    }

    return true;
}

bool ConfigurationTransfer::allLinesFit (const ConfigurationLines& lines)
{
    for (const auto& line : lines)
        if (line.size() > (size_t) BrowserDevice::configurationLineBytes)
            return false;

    return true;
}
