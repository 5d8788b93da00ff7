#pragma once

#include "app/JuceGui.h"
#include "registry/DeviceTree.h"

/** The main window's content: it owns the registry and everything the user sees in the
    main window.
*/
class MainContentComponent : public juce::Component,
                             public DeviceTree::Listener
{
public:
    /** dialogs answers every box the content and the registry show. */
    MainContentComponent (UserDialogs& dialogs, const DeviceTree::Options& options = {});
    ~MainContentComponent() override;

    DeviceTree& getDeviceTree()     { return *deviceTree; }

    /** Removes the About box and the sort dialog from the desktop, if shown. */
    void dismissTransientWindows();

    void paint (juce::Graphics&) override;
    void resized() override;
    void deviceTreeRebuilt() override;

private:
    UserDialogs& dialogs;
    std::unique_ptr<DeviceTree> deviceTree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};
