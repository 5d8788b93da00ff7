#pragma once

#include "base/JuceCore.h"

/** A Value source that any thread may set, whose listeners are still told on the message thread.

    A plain juce::Value may only be touched by one thread: an update thread that reports its
    progress through one would race the message thread that reads it. This one keeps the value
    under a lock and hands the change message to the message thread through its own
    AsyncUpdater, so the worker never touches the listener lists either.
*/
class LockedValueSource : public juce::Value::ValueSource
{
public:
    explicit LockedValueSource (const juce::var& initialValue = {});
    ~LockedValueSource() override;

    juce::var getValue() const override;

    /** Stores the value and, when it changed, tells the listeners later on the message thread. */
    void setValue (const juce::var& newValue) override;

    /** A Value that refers to a new source of this kind. */
    static juce::Value makeValue (const juce::var& initialValue = {});

private:
    /** Delivers the change message on the message thread. */
    struct Messenger : public juce::AsyncUpdater
    {
        explicit Messenger (LockedValueSource& s) : source (s) {}
        void handleAsyncUpdate() override { source.sendChangeMessage (true); }
        LockedValueSource& source;
    };

    juce::CriticalSection lock;
    juce::var value;
    Messenger messenger { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LockedValueSource)
};
