#include "editors/w9/PresetComponent.h"

PresetComponent::PresetComponent()
    : W9Page (1000, true)
{
}

PresetComponent::~PresetComponent()
{
    stopRefreshing();
}

void PresetComponent::refreshFrom (W9Device&)
{
}
