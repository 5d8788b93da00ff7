#pragma once

#include "editors/BargraphComponent.h"
#include "editors/LedComponent.h"
#include "editors/w9/W9Knob.h"
#include "editors/w9/W9Page.h"

#include <vector>

/** What the Upmix and Downmix pages share: knobs that write their own parameter the moment
    they are turned, lamp-style toggles, a row of input and a row of output meters fed from the
    device's two level blocks, and a lamp that shows whether the processor is running.

    A knob, toggle or lamp whose value has not been read (before the first tick has come back,
    or when the device did not answer its read) shows no value, and a knob or toggle in that
    state cannot be changed: a change from a state nobody read could write anything on air.
*/
class W9MixerPage : public W9Page,
                    protected juce::Slider::Listener,
                    protected juce::Button::Listener
{
public:
    W9MixerPage (int numInputMeters, int numOutputMeters);
    ~W9MixerPage() override;

    W9Knob& getKnob (int index) noexcept { return *knobs[index]; }
    juce::ToggleButton& getToggle (int index) noexcept { return *toggles[index]; }
    const BargraphComponent& getInputMeter (int n) const noexcept { return *inputMeters[n]; }
    const BargraphComponent& getOutputMeter (int n) const noexcept { return *outputMeters[n]; }
    const LedComponent& getRunningLamp() const noexcept { return runningLamp; }

    int getNumInputMeters() const noexcept { return inputMeters.size(); }
    int getNumOutputMeters() const noexcept { return outputMeters.size(); }

protected:
    /** Adds a knob whose changes go to its parameter; knobs are numbered in the order added. */
    void addKnob (const juce::String& name, double minimum, double maximum, double step, int parameter);

    /** Adds a toggle with empty text; toggles are numbered in the order added. */
    void addToggle (const juce::String& name = {});

    /** The meters stand in two rows at y 300, 20 pixels apart. */
    void placeMeters (int inputX, int outputX);

    /** Input meter n shows channel offset + n of block 0 (output: block 1). */
    void showInputLevels (const W9Readings&, int channelOffset);
    void showOutputLevels (const W9Readings&, int channelOffset);

    /** A routing parameter as read: channelOffset if its item is one of the two given, else 0. */
    static int routingOffset (const W9Readings&, int parameter, int itemA, int itemB, int channelOffset);

    /** Shows a knob's parameter as read on the knob, or not read. */
    void showKnob (const W9Readings&, int knob);

    /** Shows a toggle on or off, or not read (nothing): a toggle not read is locked. */
    void showToggle (int toggle, std::optional<bool> on);

    /** An on/off parameter as read: its integer part is not 0; nothing when not answered. */
    static std::optional<bool> isSet (const W9Readings&, int parameter);

    /** The other state of an on/off value as read; nothing stays nothing. */
    static std::optional<bool> inverted (std::optional<bool> on) { return on.has_value() ? std::optional<bool> (! *on) : on; }

    /** The parameters of the given knobs, in that order, for a tick's reader. */
    std::vector<int> knobParameters (std::initializer_list<int> knobIndexes) const;

    /** The running flag: exactly 1 is running; anything else, 0.9 included, is a fault. Not
        answered: not read.
    */
    void showRunning (std::optional<float> value);

    /** An on/off parameter as the pages read it: its integer part is not 0. */
    static bool isSet (float value) noexcept { return W9Device::toSelection (value) != 0; }

    static float onOff (bool on) noexcept { return on ? 1.0f : 0.0f; }

    LedComponent runningLamp;

private:
    void sliderValueChanged (juce::Slider*) override;

    juce::OwnedArray<W9Knob> knobs;
    juce::OwnedArray<juce::ToggleButton> toggles;
    juce::OwnedArray<BargraphComponent> inputMeters, outputMeters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (W9MixerPage)
};
