#include "editors/w9/SetupComponent.h"

SetupComponent::SetupComponent()
    : W9Page (500)
{
}

SetupComponent::~SetupComponent()
{
    stopRefreshing();
}

void SetupComponent::refreshFrom (W9Device&)
{
}

void SetupComponent::setDevice (W9Device* newDevice)
{
    W9Page::setDevice (newDevice);
    refresh();
}
