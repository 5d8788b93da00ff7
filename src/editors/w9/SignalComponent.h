#pragma once

#include "editors/w9/W9Page.h"

/** The "Signal Flow" page: the processor's routing mode (parameter 517), chosen from six, and a
    diagram of the chosen mode.

    A mode changed on the device is selected with a change notification, so the page writes it
    back once; a device answering 0 or a number that names no mode (or a failed read) leaves
    selector and diagram as they are.
*/
class SignalComponent : public W9Page,
                        private juce::ComboBox::Listener
{
public:
    static constexpr int modeParameter = 517;
    static constexpr int numModes = 6;

    SignalComponent();
    ~SignalComponent() override;

    /** The mode last shown or chosen (1 to 6), 0 before any. */
    int getMode() const noexcept { return mode; }

    juce::ComboBox& getModeSelector() noexcept { return modeSelector; }
    const juce::ImageComponent& getDiagram() const noexcept { return diagram; }

    /** The diagram of a mode (1 to 6); a null image for any other number. */
    static juce::Image diagramFor (int mode);

    /** The selector's text of a mode (1 to 6); empty for any other number. */
    static juce::String modeName (int mode);

private:
    Reader makeReader() const override;
    void show (const W9Readings&) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void showDiagram (int newMode);

    int mode = 0;
    juce::ComboBox modeSelector { "Signal Flow" };
    juce::ImageComponent diagram;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SignalComponent)
};
