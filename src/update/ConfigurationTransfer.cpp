#include "update/ConfigurationTransfer.h"

#include "comms/DeviceText.h"

bool ConfigurationTransfer::readConfiguration (BrowserDevice& device, juce::StringArray& lines,
                                               const std::function<bool()>& shouldStop)
{
    lines.clearQuick();
    const auto lock = device.lockExchanges();

    bool first = true;
    bool more = false;
    bool ok = false;

    // A device that kept saying "more" would hold its thread (and quitting) for ever; one that
    // is still not done after this many lines has handed out no configuration worth keeping.
    constexpr int maxLines = 10000;

    do
    {
        if (shouldStop != nullptr && shouldStop())
            return false;

        juce::String text;
        ok = device.readConfigurationLine (first, text, more);
        first = false;

        if (ok)
            lines.add (text);
    } while (ok && more && lines.size() < maxLines);

    return ok && ! more;
}

bool ConfigurationTransfer::writeConfiguration (BrowserDevice& device, const juce::StringArray& lines)
{
    if (lines.isEmpty() || ! allLinesFit (lines))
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

bool ConfigurationTransfer::allLinesFit (const juce::StringArray& lines)
{
    for (const auto& line : lines)
        if (DeviceText::utf8Size (line) > (size_t) BrowserDevice::configurationLineBytes)
            return false;

    return true;
}
