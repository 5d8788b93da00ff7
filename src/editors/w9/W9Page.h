#pragma once

#include "look/JuceGui.h"
#include "comms/DeviceRef.h"
#include "comms/W9Device.h"
#include "editors/w9/W9Exchanges.h"
#include "editors/w9/W9Readings.h"

/** What every page of the W9 editor shares: the device it is bound to and the way it talks to it.

    Refresh: a page polls its device on its own timer, at its own interval, only while it is
    visible (the tabbed frame shows one page at a time), and not at all while no device is
    bound, the device is gone or it is in its update mode. A tick hands the page's reads to the
    editor's exchange path (see W9Exchanges), which runs them off the message thread without
    anything between; the page then shows what they read and sets its controls without a change
    notification, so that showing a value never writes it. A tick reads nothing while the
    device's connection is closed (it stopped answering), and a tick while the last one's reads
    are still out is dropped, not queued behind them.

    Write: a page calls writeParameter once per user change of a control and never from a
    refresh; nothing is sent without a live device, or to a device in its update mode. Writes
    take the same path as the reads, in the user's order. What a tick read before a write went
    out is not shown (it may be older than the write); the page reads again instead, and it
    also reads again after a write that failed, so that it shows what the device really has.

    The device is held weakly: the registry can replace the device object while the editor is
    open, and a page then simply finds no device; what was read from the old one is not shown.
*/
class W9Page : public juce::Component,
               protected juce::Timer
{
public:
    /** refreshOnShow: the page also refreshes at once whenever it becomes visible. */
    W9Page (int refreshIntervalMilliseconds, bool refreshOnShow = false);
    ~W9Page() override;

    /** Binds the page to a device (nullptr unbinds). */
    virtual void setDevice (W9Device* newDevice);

    /** The exchange path the page shares with the other pages of its editor; without one the
        page keeps its own, which runs every exchange in place.
    */
    void setExchanges (W9Exchanges& sharedPath) noexcept { exchanges = &sharedPath; }

    /** One refresh tick, as the timer runs it. */
    void refresh();

    /** True while a tick's reads are queued or out. */
    bool isReading() const noexcept { return readOut; }

    int getRefreshInterval() const noexcept { return refreshInterval; }
    bool isRefreshing() const noexcept { return isTimerRunning(); }

    /** Stops the page's timer; the owner calls this before it takes its pages apart. */
    void stopRefreshing() { stopTimer(); }

    void visibilityChanged() override;

protected:
    /** What one tick reads, in its order; false ends the tick with nothing shown. It runs off the
        message thread: it may use only the device and the readings, never the page.
    */
    using Reader = std::function<bool (W9Device&, W9Readings&)>;

    /** The reads of one tick (message thread; the reader it returns runs on a worker). */
    virtual Reader makeReader() const = 0;

    /** Shows what a tick read (message thread). */
    virtual void show (const W9Readings& readings) = 0;

    /** False while the page must not take new values (checked at the tick and again before
        showing them).
    */
    virtual bool canShowNow() const { return true; }

    /** The bound device, or nullptr when none is bound or it has been deleted. */
    W9Device* getDevice() const noexcept { return boundDevice.get(); }

    /** The device if it may be read now: bound, alive and not in its update mode. */
    W9Device* getReadableDevice() const;

    /** One user change: queues the write once; false when nothing is sent. */
    bool writeParameter (int number, float value);

    /** One user change of a name (selector 0 the device, n preset n); false when nothing is sent. */
    bool writeName (const juce::String& text, int selector);

private:
    void timerCallback() override;
    bool write (W9Exchanges::Work work);
    void readFinished (W9Device* device, const W9Readings& readings, bool complete, int writesBefore);

    DeviceRef<W9Device> boundDevice;
    W9Exchanges ownExchanges { nullptr };
    W9Exchanges* exchanges = &ownExchanges;
    const int refreshInterval;
    const bool refreshesOnShow;
    bool readOut = false;
    int writesQueued = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (W9Page)
};
