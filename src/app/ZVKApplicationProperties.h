#pragma once

#include "base/JuceCore.h"

/** The application settings: JUCE's XML properties file "ZVK Remote.settings" in the
    program's folder, mirrored into the settings tree "PropTree" that the preferences dialog
    edits and the registry listens to.
*/
class ZVKApplicationProperties : public juce::ValueTree::Listener,
                                 public juce::ApplicationProperties
{
public:
    ZVKApplicationProperties();
    ~ZVKApplicationProperties() override;

    /** The settings tree; every stored setting is a bool property of it. */
    juce::ValueTree getTree() { return settingsTree; }

    /** The storage parameters of the settings file. */
    static juce::PropertiesFile::Options storageOptions();

    /** Where the settings file lives. */
    static juce::File settingsFile();

    /** The settings file that was moved aside because it could not be read, if any. */
    juce::File getUnreadableFileKept() const { return unreadableFileKept; }

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

private:
    juce::ValueTree settingsTree { "PropTree" };
    juce::File unreadableFileKept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZVKApplicationProperties)
};
