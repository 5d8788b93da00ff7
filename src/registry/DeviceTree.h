#pragma once

#include "app/ZVKApplicationProperties.h"
#include "comms/DeviceChangeDetector.h"
#include "comms/W9DeviceListener.h"
#include "comms/ZVKDevice.h"
#include "comms/ZVKDeviceListener.h"
#include "registry/DeviceIds.h"
#include "registry/EventLog.h"
#include "registry/UdpDiscovery.h"
#include "update/ConfigurationFlows.h"
#include "view/GroupComparator.h"
#include "view/SortTerms.h"

#include <map>
#include <memory>

class DevicePropertyEdits;
class FirmwareUpdates;
class UserDialogs;

/** The registry: the program's single model of every device ever seen.

    It owns the registry tree (saved as the known-device file), the display tree that the
    device view shows, and every device object. Views only write properties on display-tree
    nodes; the registry mirrors those writes into the registry tree and acts on requests.
*/
class DeviceTree : public juce::ValueTree::Listener,
                   public SortTerms::Listener,
                   private juce::MultiTimer,
                   private juce::AsyncUpdater,
                   private ZVKDeviceListener,
                   private W9DeviceListener,
                   private UdpRxListener,
                   private DeviceChangeDetectorListener
{
public:
    /** Where the registry finds its devices. Tests use loopback and ephemeral ports. */
    struct Options
    {
        int devicePort = 9760;
        int discoveryPort = 30303;
        juce::String broadcastAddress { "255.255.255.255" };

        /** Where device-change reports come from; null: the system's own. */
        std::function<std::unique_ptr<DeviceEventSource>()> deviceEventSource;
    };

    /** Told at the end of every rebuild of the display tree. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void deviceTreeRebuilt() {}
    };

    enum TimerIds
    {
        saveTimer = 0,
        discoveryTimer = 2,
        supervisionTimer = 3
    };

    static inline const juce::String knownDeviceFile { "/ZVK Remote/ZVKRemote.xml" };

    explicit DeviceTree (UserDialogs& dialogs);
    DeviceTree (UserDialogs& dialogs, const Options& options);
    ~DeviceTree() override;

    //==============================================================================
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    juce::ValueTree getRegistryTree() const { return registryTree; }
    juce::ValueTree getDisplayTree() const { return displayTree; }
    ZVKApplicationProperties& getSettings() { return *settings; }
    SortTerms& getSortTerms() { return sortTerms; }
    const Options& getOptions() const noexcept { return options; }

    /** The device object for a MAC text, or null. */
    ZVKDevice* getDevice (const juce::String& macAddress) const;

    /** Files a device that has come online; the registry takes ownership. */
    void addDevice (ZVKDevice* device);

    void rebuildDisplayTree();
    void scheduleSave();
    void saveDevices();
    void loadDevices();
    void resetDevices();

    //==============================================================================
    /** Connects a device that answered at ip with its MAC text and model code: a W9 for the
        model code "PLV2", a browser device for any other. Discovery answers and devices added
        by address take this path alike.
    */
    bool connectDevice (const juce::String& ipAddress, const juce::String& macAddress, const juce::String& modelCode);

    /** Connects a browser device that answered discovery, or reconnects the one already
        known for mac at that address. Returns false when a new device could not connect.
    */
    bool connectBrowserDevice (const juce::String& ipAddress, const juce::String& macAddress);

    /** Connects a W9 that answered discovery; a known W9 that is still connected is left alone. */
    bool connectW9Device (const juce::String& ipAddress, const juce::String& macAddress);

    /** Reads the device's information, logs its arrival and files it (the registry owns it). */
    void deviceCameOnline (ZVKDevice* device);

    /** Polls every device and keeps its node's Online_RO current (timer 3). */
    void superviseDevices();

    //==============================================================================
    juce::ValueTree findDeviceNode (const juce::String& macAddress) const;
    juce::ValueTree findDisplayNode (const juce::String& macAddress) const;

    /** Every property name that some device marked editable; writes of these are forwarded
        to the device.
    */
    static juce::Array<juce::Identifier>& editableProperties();

    bool isBroadcastEnabled() const noexcept { return broadcastEnabled; }

    /** The discovery socket, or null. */
    UdpDiscovery* getDiscovery() const noexcept { return discovery.get(); }

    EventLog& getEventLog() noexcept { return eventLog; }
    ConfigurationFlows& getConfigurationFlows() noexcept { return configurationFlows; }
    DeviceChangeDetector& getDeviceChangeDetector() noexcept { return deviceChangeDetector; }

    /** The two firmware updaters and the reactions to their threads. */
    FirmwareUpdates& getFirmwareUpdates() noexcept { return *firmwareUpdates; }

    /** How many times the known-device file was written; lets tests see the debounce. */
    int getNumSaves() const noexcept { return numSaves; }

    /** The file moved aside at start-up because it could not be read, if any. */
    juce::File getUnreadableFileKept() const { return unreadableFileKept; }

    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void sortTermChanged (int termIndex, SortTerm& term) override;

private:
    void timerCallback (int timerID) override;
    void handleAsyncUpdate() override;
    void udpPacketReceived (const juce::uint8* data, int length, const juce::uint8* senderAddress) override;
    void devicesChanged() override;

    template <class EthernetDevice>
    bool connectNewDevice (const juce::String& ipAddress, const juce::String& macAddress);

    /** Logs the arrival of a device whose information was read, and files it. */
    void fileArrival (ZVKDevice* device);

    void commsError (ZVKDevice*) override {}
    void psuStateChanged (W9Device* device, int supplyIndex, bool on) override;
    void videoReferenceChanged (W9Device* device, bool locked) override;
    void audioSyncChanged (W9Device* device, bool locked) override;

    void settingChanged (const juce::Identifier& property);
    void mirrorDisplayNode (juce::ValueTree& node, const juce::Identifier& property);
    void actOnRequest (juce::ValueTree& node, const juce::Identifier& property, ZVKDevice& device);
    void confirmReset();

    //==============================================================================
    UserDialogs& dialogs;
    const Options options;

    bool saveDue = false;
    SortTerms sortTerms { dialogs };
    juce::ValueTree registryTree { DeviceIds::Devices };
    juce::ValueTree displayTree { DeviceIds::Devices };
    std::unique_ptr<GroupComparator> groupComparator;
    juce::Array<Listener*> listeners;
    std::map<juce::String, std::unique_ptr<ZVKDevice>> devices;
    ConfigurationFlows configurationFlows { dialogs };
    DeviceChangeDetector deviceChangeDetector;
    EventLog eventLog { dialogs };
    std::unique_ptr<FirmwareUpdates> firmwareUpdates;
    std::unique_ptr<DevicePropertyEdits> propertyEdits;
    bool broadcastEnabled = true;
    std::unique_ptr<UdpDiscovery> discovery;
    std::unique_ptr<ZVKApplicationProperties> settings;
    juce::ValueTree settingsTree;   // a handle of our own: listeners belong to the handle

    bool listeningToDisplayTree = false;
    int numSaves = 0;
    juce::File unreadableFileKept;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DeviceTree)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceTree)
};
