#pragma once

#include "look/JuceGui.h"

/** The content of the "ZVK Remote Prefs" dialog: one switch per setting of the settings tree,
    "Close", and "Reset Devices", which asks the registry to forget every known device.
*/
class PrefsDialog : public juce::Component,
                    private juce::Button::Listener
{
public:
    explicit PrefsDialog (juce::ValueTree settingsTree);
    ~PrefsDialog() override;

    juce::PropertyPanel& getPanel() { return *panel; }
    juce::TextButton& getCloseButton() { return *closeButton; }
    juce::TextButton& getResetButton() { return *resetButton; }

    void resized() override;

private:
    void buttonClicked (juce::Button* button) override;

    juce::ValueTree settings;
    std::unique_ptr<juce::PropertyPanel> panel;
    std::unique_ptr<juce::TextButton> closeButton;
    std::unique_ptr<juce::TextButton> resetButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PrefsDialog)
};
