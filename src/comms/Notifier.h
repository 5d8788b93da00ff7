#pragma once

#include "base/JuceCore.h"

/** A list of listeners that it does not own, called from the last added to the first.

    A listener may remove itself or any other listener from inside a callback: every walk in
    progress is told of the removal, so a removed listener is never called again and no
    listener is called twice. A listener added during a walk is first called by the next walk.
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

    void removeListener (ListenerClass* listener)
    {
        const int index = listeners.indexOf (listener);

        if (index < 0)
            return;

        listeners.remove (index);

        // Entries above the removed one move down by one place; a walk standing above it
        // moves down with them, so it neither repeats its current entry nor skips one.
        for (auto* walk = activeWalks; walk != nullptr; walk = walk->outer)
            if (index < walk->index)
                --walk->index;
    }

    bool hasListener (ListenerClass* listener) const { return listeners.contains (listener); }
    int getNumListeners() const noexcept { return listeners.size(); }

    /** Calls callback (listener&) on every listener, the last added first. */
    template <typename Callback>
    void notifyListeners (Callback&& callback)
    {
        Walk walk { listeners.size(), activeWalks };
        activeWalks = &walk;

        while (--walk.index >= 0)
            if (walk.index < listeners.size())
                if (auto* l = listeners.getUnchecked (walk.index))
                    callback (*l);

        activeWalks = walk.outer;
    }

private:
    /** One walk over the list in progress; nested walks form a stack. */
    struct Walk
    {
        int index;
        Walk* outer;
    };

    juce::Array<ListenerClass*> listeners;
    Walk* activeWalks = nullptr;

    JUCE_DECLARE_NON_COPYABLE (Notifier)
};
