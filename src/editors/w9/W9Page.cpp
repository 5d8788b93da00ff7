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
    auto* d = getReadableDevice();

    // A device that stopped answering closed its connection: the page waits until the registry
    // has it back rather than sit out a receive timeout on the message thread at every tick.
    if (d == nullptr || ! d->isConnected())
        return;

    // While the registry's poll or anyone else talks to the device this tick is skipped, not
    // waited for; the next one reads again. Holding the lock keeps the tick's reads together.
    if (const auto lock = d->tryLockExchanges(); lock.owns_lock())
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
