#include "editors/w9/W9Readings.h"

#include "comms/DeviceText.h"

float W9Readings::read (W9Device& device, int parameter)
{
    float value = 0.0f;
    const auto ok = device.readParameter (parameter, value);

    if (! ok)
        value = 0.0f;

    values[parameter] = value;
    answered[parameter] = ok;
    return value;
}

bool W9Readings::readLevels (W9Device& device)
{
    return device.readParameterBlock (0, inputs.data()) && device.readParameterBlock (1, outputs.data());
}

void W9Readings::readName (W9Device& device, int selector)
{
    auto& bytes = names[selector];
    namesAnswered[selector] = device.readName (selector, bytes.data());
}

float W9Readings::get (int parameter) const
{
    const auto it = values.find (parameter);
    return it != values.end() ? it->second : 0.0f;
}

juce::String W9Readings::getName (int selector) const
{
    const auto it = names.find (selector);
    return it != names.end() ? DeviceText::decode (it->second.data(), it->second.size()) : juce::String();
}

std::optional<float> W9Readings::valueOf (int parameter) const
{
    const auto it = answered.find (parameter);

    if (it == answered.end() || ! it->second)
        return std::nullopt;

    return get (parameter);
}

std::optional<juce::String> W9Readings::nameOf (int selector) const
{
    const auto it = namesAnswered.find (selector);

    if (it == namesAnswered.end() || ! it->second)
        return std::nullopt;

    return getName (selector);
}
