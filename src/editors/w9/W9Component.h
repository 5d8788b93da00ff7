#pragma once

#include "editors/ImageTabbedComponent.h"
#include "editors/W9LookAndFeel.h"
#include "editors/w9/DownmixComponent.h"
#include "editors/w9/PresetComponent.h"
#include "editors/w9/SetupComponent.h"
#include "editors/w9/SignalComponent.h"
#include "editors/w9/StatusComponent.h"
#include "editors/w9/UpmixComponent.h"

/** The W9 editor's tab frame: six pages, each on its own background image, in the W9 look.
    Only the page on screen polls the device (see W9Page); all pages share one exchange path.
*/
class W9Component : public ImageTabbedComponent
{
public:
    enum Tab
    {
        statusTab,
        signalFlowTab,
        upmixTab,
        downmixTab,
        presetsTab,
        setupTab,
        numTabs
    };

    /** workers: where the pages' exchanges run (the registry's); nullptr runs them in place. */
    explicit W9Component (W9Device* device, DeviceWorkers* workers = nullptr);
    ~W9Component() override;

    /** Binds every page to the device; with nullptr the whole frame is hidden. */
    void setDevice (W9Device* newDevice);

    /** The bound device, or nullptr when none is bound or it has been deleted. */
    W9Device* getDevice() const noexcept { return device.get(); }

    W9Page& getPage (int tabIndex);

    /** The one path every page's reads and writes take to the device. */
    W9Exchanges& getExchanges() noexcept { return exchanges; }

    StatusComponent& getStatusPage() noexcept { return statusPage; }
    SignalComponent& getSignalPage() noexcept { return signalPage; }
    PresetComponent& getPresetPage() noexcept { return presetPage; }
    SetupComponent& getSetupPage() noexcept { return setupPage; }

    static constexpr int tabDepth = 29;

private:
    W9Exchanges exchanges;   // before the pages: they use it until they are gone
    StatusComponent statusPage;
    SignalComponent signalPage;
    UpmixComponent upmixPage;
    DownmixComponent downmixPage;
    PresetComponent presetPage;
    SetupComponent setupPage;

    DeviceRef<W9Device> device;
    std::unique_ptr<W9LookAndFeel> lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (W9Component)
};
