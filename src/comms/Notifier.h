#pragma once

#include "registry/JuceCore.h"

/** A list of listeners that it does not own, called from the last added to the first.

    A listener may remove itself (or another) from inside a callback; the walk then skips what
    is gone and never touches a removed entry.
*/
template <class ListenerClass>
class Notifier
{
public:
    Notifier() = default;
    virtual ~Notifier() = default;

    /** Adds a listener unless it is already in the list. */
    void addListener (ListenerClass* listener)
    {
        if (listener != nullptr)
            listeners.addIfNotAlreadyThere (listener);
    }

    void removeListener (ListenerClass* listener)      { listeners.removeAllInstancesOf (listener); }
    bool hasListener (ListenerClass* listener) const   { return listeners.contains (listener); }
    int getNumListeners() const noexcept               { return listeners.size(); }

    /** Calls callback (listener&) on every listener, the last added first. */
    template <typename Callback>
    void notifyListeners (Callback&& callback)
    {
        for (int i = listeners.size(); --i >= 0;)
        {
            if (i >= listeners.size())
                continue;

            if (auto* l = listeners.getUnchecked (i))
                callback (*l);
        }
    }

private:
    juce::Array<ListenerClass*> listeners;

    JUCE_DECLARE_NON_COPYABLE (Notifier)
};
