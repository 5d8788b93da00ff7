#pragma once

#include "app/JuceGui.h"
#include "comms/DeviceRef.h"
#include "comms/W9Device.h"

/** What every page of the W9 editor shares: the device it is bound to and the way it talks to it.

    Refresh: a page polls its device on its own timer, at its own interval, only while it is
    visible (the tabbed frame shows one page at a time), and not at all while no device is
    bound, the device is gone or it is in its update mode. The tick reads the values and sets
    the controls without a change notification, so that showing a value never writes it. A tick
    reads nothing while the device's connection is closed (it stopped answering), and is
    skipped while another thread talks to the device; its reads run without anything between.

    Write: a page calls writeParameter once per user change of a control and never from a
    refresh; nothing is sent without a live device, or to a device in its update mode.

    The device is held weakly: the registry can replace the device object while the editor is
    open, and a page then simply finds no device.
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

    /** One refresh tick, as the timer runs it. */
    void refresh();

    int getRefreshInterval() const noexcept { return refreshInterval; }
    bool isRefreshing() const noexcept { return isTimerRunning(); }

    /** Stops the page's timer; the owner calls this before it takes its pages apart. */
    void stopRefreshing() { stopTimer(); }

    void visibilityChanged() override;

protected:
    /** The refresh proper: called only with a live device that is not in its update mode. */
    virtual void refreshFrom (W9Device& device) = 0;

    /** The bound device, or nullptr when none is bound or it has been deleted. */
    W9Device* getDevice() const noexcept { return boundDevice.get(); }

    /** The device if it may be read now: bound, alive and not in its update mode. */
    W9Device* getReadableDevice() const;

    /** One user change: writes the value once; false when nothing was sent. */
    bool writeParameter (int number, float value);

    /** One user change of a name (selector 0 the device, n preset n); false when nothing was sent. */
    bool writeName (const juce::String& text, int selector);

private:
    void timerCallback() override;

    DeviceRef<W9Device> boundDevice;
    const int refreshInterval;
    const bool refreshesOnShow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (W9Page)
};
