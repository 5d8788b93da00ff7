#pragma once

#include "registry/JuceCore.h"

class UserDialogs;
class ZVKDevice;

/** Takes the user's edits of device properties to the devices.

    An edit of a property that devices mark editable is sent to the device. When the device is
    offline, busy with a firmware update, refuses the value or does not take it, the node gets
    back the value it held before and the user is told why (one box for all the edits refused
    in one go): the tree never shows a value the device does not hold.
*/
class DevicePropertyEdits : private juce::AsyncUpdater
{
public:
    explicit DevicePropertyEdits (UserDialogs& dialogs);
    ~DevicePropertyEdits() override;

    /** A property of a device's display node has changed from previous (void when the node did
        not have it). device is the device's live object, or null when it has none.
    */
    void propertyChanged (juce::ValueTree& node, const juce::Identifier& property,
                          const juce::var& previous, ZVKDevice* device);

    /** The reasons of the edits refused since the last box, in the order they came. */
    const juce::StringArray& getPendingReasons() const noexcept { return pendingReasons; }

private:
    void refuse (juce::ValueTree& node, const juce::Identifier& property, const juce::var& previous,
                 const juce::String& why);
    void handleAsyncUpdate() override;

    UserDialogs& dialogs;
    juce::StringArray pendingReasons;
    bool restoring = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DevicePropertyEdits)
};
