#pragma once

#include "base/JuceCore.h"

#include <functional>

class W9Device;

/** Puts the alarms a W9 reports now on its display-tree row (DeviceAlarms_RO: the alarm texts
    joined by ", ") and takes them off when they clear.

    The alarms are the device object's live state: the display tree gets them afresh from the
    device objects after every rebuild, and the registry never mirrors them into the registry
    tree, so the known-device file does not change when an alarm comes or goes.
*/
class AlarmRows
{
public:
    /** Writes one device's alarms on its node in the display tree, if it is shown. */
    static void show (const W9Device& device, juce::ValueTree displayTree);

    /** After a rebuild: the alarms of every W9 that the lookup finds for a shown device node. */
    static void showAll (juce::ValueTree displayTree,
                         const std::function<const W9Device*(const juce::String& macAddress)>& findW9);

    /** The property's text for a list of alarms (empty list: no property). */
    static juce::String textFor (const juce::StringArray& alarms);

private:
    static void apply (juce::ValueTree node, const juce::StringArray& alarms);
};
