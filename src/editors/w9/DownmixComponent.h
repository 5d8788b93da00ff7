#pragma once

#include "editors/w9/W9Page.h"

/** The "Downmix" page. Its controls are still to come: for now it shows its background only and
    reads nothing.
*/
class DownmixComponent : public W9Page
{
public:
    DownmixComponent();
    ~DownmixComponent() override;

private:
    void refreshFrom (W9Device&) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DownmixComponent)
};
