#pragma once

#include "editors/w9/W9Page.h"

/** The "Setup" page. Its controls are still to come: for now it shows its background only and
    reads nothing.
*/
class SetupComponent : public W9Page
{
public:
    SetupComponent();
    ~SetupComponent() override;

    /** Binds the device and refreshes once at once (the frame binds this page last). */
    void setDevice (W9Device* newDevice) override;

private:
    void refreshFrom (W9Device&) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SetupComponent)
};
