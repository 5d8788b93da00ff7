#pragma once

#include "base/JuceCore.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>

class DeviceWorkers;
class UserDialogs;
class ZVKDevice;

/** Takes the user's edits of device properties to the devices.

    An edit of a property that devices mark editable is sent to the device. When the device is
    offline, busy with a firmware update, refuses the value or does not take it, the node gets
    back the value the device holds and the user is told why (one box for all the edits refused
    in one go): the tree never keeps showing a value the device does not hold.

    Refusals that need no traffic are immediate. The writes themselves run on the registry's
    workers, one at a time per device and in the order the user made them; their outcome
    reaches the tree on the message thread.
*/
class DevicePropertyEdits : private juce::AsyncUpdater
{
public:
    /** Finds the registry node of a MAC text now; a device filed again may have a new one. */
    using NodeFinder = std::function<juce::ValueTree (const juce::String& macAddress)>;

    DevicePropertyEdits (UserDialogs& dialogs, DeviceWorkers& workers, NodeFinder findDeviceNode);
    ~DevicePropertyEdits() override;

    /** A property of a shown copy of a device's node has changed from previous (void when the
        node did not have it). device is the device's live object, or null when it has none.
    */
    void propertyChanged (juce::ValueTree& node, const juce::Identifier& property,
                          const juce::var& previous, std::shared_ptr<ZVKDevice> device);

    /** The reasons of the edits refused since the last box, in the order they came. */
    const juce::StringArray& getPendingReasons() const noexcept { return pendingReasons; }

    /** True while a write of this property of the device is queued or under way. */
    bool isWriting (const juce::String& macAddress, const juce::Identifier& property) const;

    /** Writes queued or under way; lets tests wait for their outcome. */
    int getNumWritesInHand() const noexcept { return numWritesInHand; }

private:
    struct Write
    {
        std::shared_ptr<ZVKDevice> device;
        juce::Identifier property;
        juce::String value;
    };

    /** What the device holds of a property that has writes in hand. */
    struct Held
    {
        juce::var value;
        int writesInHand = 0;
    };

    /** The writes of one MAC text: one runs at a time, the others wait in order. */
    struct DeviceWrites
    {
        std::deque<Write> waiting;
        bool running = false;
        std::map<juce::String, Held> held;
    };

    void startNextWrite (const juce::String& macAddress);
    void writeFinished (const juce::String& macAddress, const Write& write, const juce::String& why);

    void refuse (juce::ValueTree& node, const juce::Identifier& property, const juce::var& previous,
                 const juce::String& why);
    void putBack (juce::ValueTree& node, const juce::Identifier& property, const juce::var& stored);
    void tellUser (const juce::ValueTree& node, const juce::String& macAddress, const juce::Identifier& property,
                   const juce::String& refused, const juce::String& why);
    void handleAsyncUpdate() override;

    UserDialogs& dialogs;
    DeviceWorkers& workers;
    NodeFinder findDeviceNode;
    juce::StringArray pendingReasons;
    std::map<juce::String, DeviceWrites> writes;
    int numWritesInHand = 0;
    bool restoring = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DevicePropertyEdits)
};
