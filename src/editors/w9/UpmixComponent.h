#pragma once

#include "editors/w9/W9Page.h"

/** The "Upmix" page. Its controls are still to come: for now it shows its background only and
    reads nothing.
*/
class UpmixComponent : public W9Page
{
public:
    UpmixComponent();
    ~UpmixComponent() override;

private:
    void refreshFrom (W9Device&) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpmixComponent)
};
