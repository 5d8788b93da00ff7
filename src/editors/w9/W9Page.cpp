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
    // has it back rather than queue reads that can only fail.
    if (d == nullptr || ! d->isConnected() || readOut || ! canShowNow())
        return;

    readOut = true;

    // The readings are shared by the work (a worker fills them) and the finish (the message
    // thread shows them); the finish runs only after the work has returned.
    auto readings = std::make_shared<W9Readings>();
    const DeviceRef<W9Device> device (d);
    const auto writesBefore = writesQueued;

    exchanges->queue (
        *d,
        [reader = makeReader(), readings] (W9Device& target) { return reader (target, *readings); },
        [page = juce::Component::SafePointer<W9Page> (this), device, readings, writesBefore] (bool complete) {
            if (page != nullptr)
                page->readFinished (device.get(), *readings, complete, writesBefore);
        });
}

void W9Page::readFinished (W9Device* device, const W9Readings& readings, bool complete, int writesBefore)
{
    readOut = false;

    // Read from a device object the registry has replaced since: it says nothing about this one.
    if (device == nullptr || device != getReadableDevice())
        return;

    // A write of the user went out after these reads were asked for: they may show the value
    // from before it. Read again, behind the write.
    if (writesBefore != writesQueued)
    {
        refresh();
        return;
    }

    if (complete && canShowNow())
        show (readings);
}

W9Device* W9Page::getReadableDevice() const
{
    // An update thread owns the connection while it runs; a page read would cut into its exchanges.
    auto* d = boundDevice.get();
    return d != nullptr && ! d->isInUpdateMode && ! d->isUpdating ? d : nullptr;
}

bool W9Page::write (W9Exchanges::Work work)
{
    auto* d = getReadableDevice();

    if (d == nullptr)
        return false;

    ++writesQueued;

    exchanges->queue (*d, std::move (work), [page = juce::Component::SafePointer<W9Page> (this)] (bool written) {
        // The control shows what the user chose; a write the device did not take leaves it
        // with what the device has.
        if (page != nullptr && ! written)
            page->refresh();
    });

    return true;
}

bool W9Page::writeParameter (int number, float value)
{
    return write ([number, value] (W9Device& device) { return device.writeParameter (number, value); });
}

bool W9Page::writeName (const juce::String& text, int selector)
{
    // The text is copied for the worker: a juce::String shares its buffer between copies.
    return write ([bytes = text.toStdString(), selector] (W9Device& device) {
        return device.writeName (juce::String::fromUTF8 (bytes.c_str(), (int) bytes.size()), selector);
    });
}
