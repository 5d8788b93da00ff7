#include "view/FirmwareUpdateQuestion.h"

#include "registry/DeviceIds.h"

using namespace DeviceIds;

juce::String FirmwareUpdateQuestion::describeDevice (const juce::ValueTree& node)
{
    auto name = node[DeviceName].toString().trim();

    if (name.isEmpty())
        name = node.getType().toString();

    const auto address = node[IPAddress].toString();
    return address.isNotEmpty() ? name + " (" + address + ")" : name;
}

juce::String FirmwareUpdateQuestion::text (const juce::Array<juce::ValueTree>& nodes)
{
    juce::String message ("Are you sure ?");
    juce::StringArray w9s;

    for (auto& node : nodes)
        if (node.getType() == W9)
            w9s.add ("  " + describeDevice (node));

    if (w9s.isEmpty())
        return message;

    message << "\n\n"
            << (w9s.size() == 1 ? "This W9 restarts into its update mode now and passes"
                                : "These " + juce::String (w9s.size()) + " W9s restart into their update mode now and pass")
            << " no audio until the update ends or is cancelled:\n"
            << w9s.joinIntoString ("\n");

    return message;
}
