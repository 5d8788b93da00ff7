#pragma once

#include "editors/w9/W9Page.h"

/** The "Presets" page. Its controls are still to come: for now it shows its background only and
    reads nothing.
*/
class PresetComponent : public W9Page
{
public:
    PresetComponent();
    ~PresetComponent() override;

private:
    void refreshFrom (W9Device&) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetComponent)
};
