#include "comms/ZVKDevice.h"

ZVKDevice::ZVKDevice() = default;
ZVKDevice::~ZVKDevice() = default;

bool ZVKDevice::setProperty (const juce::String& name, const juce::String& value)
{
    for (auto* p : properties)
    {
        if (p->editable && p->name == name)
        {
            p->value = value;
            return true;
        }
    }

    return false;
}
