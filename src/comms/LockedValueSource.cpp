#include "comms/LockedValueSource.h"

LockedValueSource::LockedValueSource (const juce::var& initialValue)
    : value (initialValue)
{
}

LockedValueSource::~LockedValueSource()
{
    messenger.cancelPendingUpdate();
}

juce::var LockedValueSource::getValue() const
{
    const juce::ScopedLock sl (lock);
    return value;
}

void LockedValueSource::setValue (const juce::var& newValue)
{
    {
        const juce::ScopedLock sl (lock);

        if (value.equalsWithSameType (newValue))
            return;

        value = newValue;
    }

    messenger.triggerAsyncUpdate();
}

juce::Value LockedValueSource::makeValue (const juce::var& initialValue)
{
    return juce::Value (new LockedValueSource (initialValue));
}
