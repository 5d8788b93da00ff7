#pragma once

#include "editors/BargraphComponent.h"
#include "editors/LedComponent.h"
#include "editors/w9/W9Page.h"

/** The "Status" page: input locks, sync source and lock, control interfaces, metadata and video
    reference, supplies, the two processors, and the eight input and eight output meters.
    It only shows; it writes nothing. A lamp shows not read (an empty ring) until the first
    read has come back and whenever its value was not answered; the meters stay empty until then.
*/
class StatusComponent : public W9Page
{
public:
    /** The lamps in the order the page creates them. */
    enum Lamp
    {
        locked12,
        locked34,
        locked56,
        locked78,
        syncAES,
        syncSRC,
        syncINT,
        syncEXT,
        controlGPIO,
        controlETH,
        controlUSB,
        metadataIN,
        metadataOUT,
        metadataVREF,
        supplyPSU1,
        supplyPSU2,
        upmixRunning,
        downmixRunning,
        numLamps
    };

    static constexpr int numMeters = 8;

    StatusComponent();
    ~StatusComponent() override;

    const LedComponent& getLamp (Lamp lamp) const { return lamps[lamp]; }
    const BargraphComponent& getInputMeter (int index) const { return inputMeters[index]; }
    const BargraphComponent& getOutputMeter (int index) const { return outputMeters[index]; }

private:
    Reader makeReader() const override;
    void show (const W9Readings&) override;

    BargraphComponent inputMeters[numMeters];
    BargraphComponent outputMeters[numMeters];
    LedComponent lamps[numLamps];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusComponent)
};
