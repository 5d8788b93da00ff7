#include "editors/w9/DownmixComponent.h"

DownmixComponent::DownmixComponent()
    : W9Page (50)
{
}

DownmixComponent::~DownmixComponent()
{
    stopRefreshing();
}

void DownmixComponent::refreshFrom (W9Device&)
{
}
