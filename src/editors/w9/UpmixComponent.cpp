#include "editors/w9/UpmixComponent.h"

UpmixComponent::UpmixComponent()
    : W9Page (50)
{
}

UpmixComponent::~UpmixComponent()
{
    stopRefreshing();
}

void UpmixComponent::refreshFrom (W9Device&)
{
}
