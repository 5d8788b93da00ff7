#pragma once

#include "comms/BrowserDevice.h"
#include "comms/DeviceRef.h"
#include "registry/DeviceWorkers.h"

#include <memory>
#include <vector>

class FailureReport;
class UserDialogs;

/** Saving one browser device's configuration to a ".SET" file and loading a ".SET" file into
    the browser devices that wait for it, with the file choosers and the result messages.

    The registry owns one and hands it the devices its requests name. Devices are held weakly:
    one that the registry replaces or deletes while a chooser is open counts as failed.

    The transfers themselves run on the registry's workers, each under its device's exchange
    lock from its first request to its last, so a silent device never holds the window and no
    poll slips in between two lines. The messages come on the message thread once the
    transfer has ended. A transfer keeps its device object alive until then; one replaced
    meanwhile finishes on its old connection.

    On quitting, a load under way runs to its end (its lines need no replies), so that no device
    is left with half a configuration; a save under way stops asking for lines and writes no file.
*/
class ConfigurationFlows
{
public:
    /** The registry's owning pointer of a device object, or null when it is no longer filed. */
    using OwnerLookup = std::function<std::shared_ptr<ZVKDevice> (ZVKDevice*)>;

    ConfigurationFlows (UserDialogs& dialogs, DeviceWorkers& workers, OwnerLookup owners);
    ~ConfigurationFlows();

    /** Asks where to save, reads the device's lines and writes them to the chosen file (".SET"
        is added to a name without it). Only a failure is reported ("Error loading configuration").
    */
    void saveConfiguration (ZVKDevice& device);

    /** Asks which file to load and writes it into every device in order; one that fails does
        not stop the others. Reports "Configuration loaded" or "Error loading configuration".
    */
    void loadConfigurations (std::vector<DeviceRef<ZVKDevice>> devices);

    //==============================================================================
    /** Puts a device on the waiting list for the next load (once). */
    void queueForLoad (ZVKDevice& device);

    /** Runs loadConfigurations with the waiting list unless it is empty, then empties it. */
    void loadQueued();

    void clearQueue() { waiting.clear(); }
    int getNumQueued() const noexcept { return (int) waiting.size(); }

    /** Saves and loads started whose results have not been shown yet; lets tests wait. */
    int getNumRunning() const noexcept { return numRunning; }

    static inline const juce::String saveTitle { "Save Configuration file..." };
    static inline const juce::String loadTitle { "Load Configuration file..." };
    static inline const juce::String loadedMessage { "Configuration loaded" };
    static inline const juce::String errorMessage { "Error loading configuration" };

private:
    void saveWithExtension (const DeviceRef<ZVKDevice>& device, const juce::File& chosen);
    void saveTo (const DeviceRef<ZVKDevice>& device, const juce::File& file);
    void loadFrom (const juce::File& file, const std::vector<DeviceRef<ZVKDevice>>& devices);
    void report (const juce::String& message);

    /** Why a device that usableBrowserDevice turned down gets nothing. */
    void addUnusable (FailureReport& failures, const DeviceRef<ZVKDevice>& device) const;

    /** The registry's owner of the device as a browser device that is free to talk, or null. */
    std::shared_ptr<BrowserDevice> usableBrowserDevice (const DeviceRef<ZVKDevice>& device) const;

    struct LoadRun;

    UserDialogs& dialogs;
    DeviceWorkers& workers;
    OwnerLookup owners;
    std::vector<DeviceRef<ZVKDevice>> waiting;
    int numRunning = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ConfigurationFlows)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConfigurationFlows)
};
