#pragma once

#include "app/ZVKApplicationProperties.h"
#include "registry/RegistrySettings.h"

class DeviceTree;

/** Hands the registry the settings it acts on from the program's settings: the stored values,
    each change made in the preferences, and the one-shot "Reset Device Tree" command, which
    puts the reset's question and is never stored whatever the answer.
*/
class RegistrySettingsLink : private juce::ValueTree::Listener
{
public:
    RegistrySettingsLink (ZVKApplicationProperties& settings, DeviceTree& registry);
    ~RegistrySettingsLink() override;

    /** The registry's settings as the settings tree holds them. */
    static RegistrySettings valuesOf (const juce::ValueTree& settingsTree);

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    DeviceTree& registry;
    juce::ValueTree settingsTree;   // a handle of our own: listeners belong to the handle

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RegistrySettingsLink)
};
