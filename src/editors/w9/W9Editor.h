#pragma once

#include "editors/DeviceEditor.h"
#include "editors/w9/W9Component.h"

/** The editor of a W9: its tab frame, bound to the device object it was opened for. */
class W9Editor : public DeviceEditor
{
public:
    /** workers: where the pages talk to the device (the registry's); nullptr: in place. */
    W9Editor (const juce::String& name, juce::ValueTree deviceNode, W9Device* device, DeviceWorkers* workers = nullptr);
    ~W9Editor() override;

    static constexpr int editorWidth = 611, editorHeight = 436;

    /** The window that holds the editor: the editor plus the title bar. */
    static constexpr int windowWidth = 611, windowHeight = 462;

    W9Component& getComponent() noexcept { return *component; }

    void resized() override;

private:
    std::unique_ptr<W9Component> component;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (W9Editor)
};
