#pragma once

#include "comms/DeviceChangeDetector.h"
#include "comms/W9DeviceListener.h"
#include "comms/ZVKDevice.h"
#include "comms/ZVKDeviceListener.h"
#include "registry/AnswerPipeline.h"
#include "registry/DeviceFlows.h"
#include "registry/DeviceIds.h"
#include "registry/DeviceMap.h"
#include "registry/DeviceReconnector.h"
#include "registry/DeviceWorkers.h"
#include "registry/DeviceDiscovery.h"
#include "registry/EventLog.h"
#include "registry/NodeEdits.h"
#include "registry/PollObserver.h"
#include "registry/RegistrySettings.h"
#include "registry/Supervision.h"

#include <memory>
#include <vector>

class AlarmRecorder;
class DevicePropertyEdits;
class KnownDeviceFile;
class UserDialogs;

/** The registry: the program's single model of every device ever seen.

    It owns the registry tree (saved as the known-device file) and every device object. A
    view shows copies of the registry's nodes and hands the user's changes of a copy to
    takeEdit; the registry takes them into its own node and acts on requests. Its listeners
    hear when devices are filed or cleared and when a W9's alarms change. Requests for
    firmware updates and configuration files go to the flows its options make (DeviceFlows);
    its settings come in as values (RegistrySettings).

    It is the composition of owned parts with one job each: the device objects (DeviceMap),
    the known-device file (KnownDeviceFile), the way of an answer from discovery, a reconnect
    or "Add Device" to a device ready to be filed (AnswerPipeline), the supervision poll
    (Supervision), background reconnects (DeviceReconnector), W9 alarms (AlarmRecorder), the
    discovery socket and the answers it hands on (UdpDiscovery, DiscoveryProbes), property
    writes (DevicePropertyEdits) and a view's edits of its copies (NodeEdits), the workers and
    the event log. The registry itself files
    devices, takes a view's edits and tells its listeners.

    Discovery answers, background reconnects and the supervision poll talk to the devices on
    the registry's workers; their results reach the tree on the message thread. Each device
    has one probe or connect at a time, and one poll at a time, which skips a round while
    someone else is talking to the device.
*/
class DeviceTree : private juce::ValueTree::Listener,
                   private juce::MultiTimer,
                   private ZVKDeviceListener,
                   private DeviceChangeDetectorListener,
                   private AnswerPipeline::Filer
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

        /** The settings at start-up; later changes come through applySettings. */
        RegistrySettings settings;

        /** The interfaces discovery asks on when it broadcasts; empty: every one. */
        juce::StringArray interfaces;

        /** Makes the firmware and configuration flows the registry owns; null: none. */
        std::function<std::unique_ptr<DeviceFlows> (DeviceTree&, UserDialogs&)> flows;
    };

    /** Told, on the message thread, what a view of the devices has to show anew. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** Devices were filed (one, or a burst of arrivals together): nodes were added to the
            registry tree or given the devices' values.
        */
        virtual void devicesFiled() {}

        /** Every known device was forgotten. */
        virtual void devicesCleared() {}

        /** Devices were taken off the list (removeFromList). */
        virtual void devicesRemoved() {}

        /** A W9's alarms came or went. */
        virtual void alarmsChanged (const W9Device& device) { juce::ignoreUnused (device); }
    };

    enum TimerIds
    {
        supervisionTimer = 3,
        reconnectTimer = 4
    };

    static inline const juce::String knownDeviceFile { "/ZVK Remote/ZVKRemote.xml" };

    explicit DeviceTree (UserDialogs& dialogs);
    DeviceTree (UserDialogs& dialogs, const Options& options);
    ~DeviceTree() override;

    //==============================================================================
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    juce::ValueTree getRegistryTree() const { return registryTree; }
    const Options& getOptions() const noexcept { return options; }

    /** The device object for a MAC text, or null. */
    ZVKDevice* getDevice (const juce::String& macAddress) const { return devices.get (macAddress); }

    /** The same, shared: a job on the workers keeps the object alive with it until the job's
        completion has run on the message thread.
    */
    std::shared_ptr<ZVKDevice> getSharedDevice (const juce::String& macAddress) const { return devices.getShared (macAddress); }

    /** Files a device that has come online; the registry takes ownership. */
    void addDevice (ZVKDevice* device);

    /** Saves the known devices once no further change has come for half a second. */
    void scheduleSave();
    void saveDevices();
    void resetDevices();

    //==============================================================================
    /** Connects a device that answered at ip with its MAC text and model code: a W9 for the
        model code "PLV2", a browser device for any other, with the exchanges on the calling
        thread. Discovery answers and devices added by address make the same choices on the
        workers (handleAnswer, connectAddedDevice).
    */
    bool connectDevice (const juce::String& ipAddress, const juce::String& macAddress, const juce::String& modelCode)
    {
        return answers->connectNow (ipAddress, macAddress, modelCode);
    }

    /** Connects a browser device that answered discovery, or reconnects the one already
        known for mac at that address. Returns false when a new device could not connect.
    */
    bool connectBrowserDevice (const juce::String& ipAddress, const juce::String& macAddress) { return answers->connectBrowserNow (ipAddress, macAddress); }

    /** Connects a W9 that answered discovery; a known W9 that is still connected is left alone. */
    bool connectW9Device (const juce::String& ipAddress, const juce::String& macAddress) { return answers->connectW9Now (ipAddress, macAddress); }

    /** Reads the device's information, logs its arrival and files it (the registry owns it). */
    void deviceCameOnline (ZVKDevice* device) override;

    /** Polls every device and keeps its node's Online_RO current (timer 3). The polls run on
        the workers; a device whose last poll is still running is left out of this round.
    */
    void superviseDevices() { supervision->superviseDevices(); }

    /** An answer from mac at ip, from discovery or a reconnect: the model probe and the
        connect run on the workers, then the device is filed as connectDevice would. While
        one answer of a MAC text is being handled, further ones are merged into it.
        finished, if given, is called on the message thread when the handling has ended.
        The answer of a device that has no object yet goes in the workers' discovery lane.
    */
    void handleAnswer (const juce::String& ipAddress, const juce::String& macAddress, std::function<void()> finished = {})
    {
        answers->handleAnswer (ipAddress, macAddress, std::move (finished));
    }

    /** Connects a device that the user added by address and that answered with mac and
        modelCode, as connectDevice would, with the exchanges on the workers. done runs on the
        message thread once the device is filed and shown (true) or could not connect (false).
        While an answer of this MAC text is in hand already, that answer files the device and
        done is told true at once.
    */
    void connectAddedDevice (const juce::String& ipAddress, const juce::String& macAddress,
                             const juce::String& modelCode, std::function<void (bool connected)> done)
    {
        answers->connectAddedDevice (ipAddress, macAddress, modelCode, std::move (done));
    }

    /** True while an answer of this MAC text is being probed or its device connected. */
    bool isHandlingAnswer (const juce::String& macAddress) const { return answers->isHandlingAnswer (macAddress); }

    /** True while arrivals wait to be filed together with the rest of their burst. */
    bool isFilingPending() const noexcept { return answers->isFilingPending(); }

    /** Whether a view shows the device online: it has a device object and its last poll, if
        any since it was filed, was answered.
    */
    bool isShownOnline (const juce::String& macAddress) const { return supervision->isShownOnline (macAddress); }

    /** A view changed property on its copy of a device's node (or on its root): the registry
        takes the copy's properties into its own node (all but NodeSelected_RO and
        DeviceAlarms_RO, which are the view's), acts on a request the property makes (loading
        or saving configurations, a firmware update), sends an edit of an editable property to
        the device, and saves. Writes it makes in answer land on the copy.
    */
    void takeEdit (juce::ValueTree& shownNode, const juce::Identifier& property) { nodeEdits->takeEdit (shownNode, property); }

    DeviceWorkers& getWorkers() noexcept { return *workers; }
    DeviceReconnector& getReconnector() noexcept { return *reconnector; }
    DevicePropertyEdits& getPropertyEdits() noexcept { return *propertyEdits; }

    /** The answers discovery hands on from devices not known yet, and what a flood dropped. */
    DiscoveryProbes& getDiscoveryProbes() noexcept { return discovery->getProbes(); }

    //==============================================================================
    juce::ValueTree findDeviceNode (const juce::String& macAddress) const;

    /** Every property name that some device marked editable; writes of these are forwarded
        to the device.
    */
    static juce::Array<juce::Identifier>& editableProperties();

    bool isBroadcastEnabled() const noexcept { return discovery->isBroadcastEnabled(); }

    /** Acts on changed settings: discovery pauses while "Do UDP Broadcast" is off, and
        switched on it searches at once (the user has just asked for devices).
    */
    void applySettings (const RegistrySettings& newSettings) { discovery->setBroadcastEnabled (newSettings.doUdpBroadcast); }

    /** Asks the user whether to forget every known device, and does so if told yes. */
    void askToResetDevices();

    /** Forgets the devices of these MAC texts that are offline now and take no firmware:
        their nodes go from the list and the known-device file, their objects with them, and
        each is logged "Removed from the list". One that answers again later is found again.
        Returns how many went.
    */
    int removeFromList (const juce::StringArray& macAddresses);

    /** Sends the discovery request now (on every interface, as the first one went), unless
        "Do UDP Broadcast" is off. Returns whether it went out.
    */
    bool searchAgain() { return discovery->searchAgain(); }

    /** The discovery socket, or null. */
    UdpDiscovery* getDiscovery() const noexcept { return discovery->getSocket(); }

    EventLog& getEventLog() noexcept { return eventLog; }

    /** One observer of the supervision polls, not owned; null removes it. */
    void setPollObserver (PollObserver* observer) noexcept;

    DeviceChangeDetector& getDeviceChangeDetector() noexcept { return deviceChangeDetector; }

    /** The firmware and configuration flows, or null when the options made none. */
    DeviceFlows* getFlows() noexcept { return flows.get(); }

    /** The map's owner of this object, or null when it is not filed. */
    std::shared_ptr<ZVKDevice> owningPointerFor (ZVKDevice* device) const { return devices.owningPointerFor (device); }

    /** How many times the known-device file was written; lets tests see the debounce. */
    int getNumSaves() const noexcept;

    /** The file moved aside at start-up because it could not be read, if any. */
    juce::File getUnreadableFileKept() const;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void timerCallback (int timerID) override;
    void devicesChanged() override;
    void commsError (ZVKDevice*) override {}

    void fileNow (const std::shared_ptr<ZVKDevice>& device) override;
    void fileTogether (const std::vector<std::shared_ptr<ZVKDevice>>& devices) override;

    /** Logs the arrival of a device whose information was read, and files it. */
    void fileArrival (const std::shared_ptr<ZVKDevice>& device, bool inBatch = false);

    /** Files a device object under its MAC text (the registry's part of addDevice). */
    void fileDevice (const std::shared_ptr<ZVKDevice>& device, bool inBatch = false);

    /** Writes the device's values on its node; a new device gets a node. */
    void writeNode (ZVKDevice& device);

    /** Shows on a W9's node whether it waits in its update mode. */
    void showUpdateState (ZVKDevice& device);

    template <typename Callback>
    void tellListeners (Callback&& callback);


    //==============================================================================
    UserDialogs& dialogs;
    const Options options;

    juce::ValueTree registryTree { DeviceIds::Devices };
    juce::Array<Listener*> listeners;
    DeviceMap devices;
    bool filing = false;

    std::unique_ptr<DeviceWorkers> workers { std::make_unique<DeviceWorkers>() };
    DeviceChangeDetector deviceChangeDetector;
    EventLog eventLog { dialogs };
    std::unique_ptr<KnownDeviceFile> knownDevices;
    std::unique_ptr<Supervision> supervision;
    std::unique_ptr<AlarmRecorder> alarms;
    std::unique_ptr<AnswerPipeline> answers;
    std::unique_ptr<DeviceReconnector> reconnector;
    std::unique_ptr<DeviceFlows> flows;
    std::unique_ptr<DevicePropertyEdits> propertyEdits;
    std::unique_ptr<NodeEdits> nodeEdits;
    std::unique_ptr<DeviceDiscovery> discovery;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DeviceTree)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceTree)
};
