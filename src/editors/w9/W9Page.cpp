#include "editors/w9/W9Page.h"

W9Page::W9Page (int refreshIntervalMilliseconds, bool refreshOnShow)
    : refreshInterval (refreshIntervalMilliseconds), refreshesOnShow (refreshOnShow)
{
}

W9Page::~W9Page()
{
    stopTimer();
}

void W9Page::setDevice (W9Device* newDevice)
{
    boundDevice = newDevice;
}

void W9Page::visibilityChanged()
{
    if (! isVisible())
    {
        stopTimer();
        return;
    }

    if (refreshesOnShow)
        refresh();

    startTimer (refreshInterval);
}

void W9Page::timerCallback()
{
    refresh();
}

void W9Page::refresh()
{
    if (auto* d = getReadableDevice())
        refreshFrom (*d);
}

W9Device* W9Page::getReadableDevice() const
{
    // An update thread owns the connection while it runs; a page read would cut into its exchanges.
    auto* d = boundDevice.get();
    return d != nullptr && ! d->isInUpdateMode && ! d->isUpdating ? d : nullptr;
}

bool W9Page::writeParameter (int number, float value)
{
    if (auto* d = getReadableDevice())
        return d->writeParameter (number, value);

    return false;
}

bool W9Page::writeName (const juce::String& text, int selector)
{
    if (auto* d = getReadableDevice())
        return d->writeName (text, selector);

    return false;
}
