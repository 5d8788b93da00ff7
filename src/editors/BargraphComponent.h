#pragma once

#include "look/JuceGui.h"

/** A vertical level meter of the W9 editor pages. The bar grows from the bottom over a
    50 dB range: full scale lights the whole meter, -25 dB half of it, -50 dB and below nothing.
*/
class BargraphComponent : public juce::Component
{
public:
    BargraphComponent();
    ~BargraphComponent() override;

    /** Shows a linear amplitude (1.0 = full scale); repaints only when the lit fraction changes. */
    void setLevel (float linearAmplitude);

    /** The lit fraction of the meter's height, 0 to 1. */
    float getLevel() const noexcept { return level; }

    /** The lit fraction for a linear amplitude: 0 for anything at or below -50 dB (and for
        values that are not numbers), 1 from full scale up.
    */
    static float levelForAmplitude (float linearAmplitude);

    void paint (juce::Graphics&) override;

private:
    float level = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BargraphComponent)
};
