#pragma once

#include "comms/DeviceChangeDetector.h"
#include "comms/W9DeviceListener.h"
#include "comms/ZVKDevice.h"
#include "comms/ZVKDeviceListener.h"
#include "registry/DeviceFlows.h"
#include "registry/DeviceIds.h"
#include "registry/DeviceReconnector.h"
#include "registry/DeviceWorkers.h"
#include "registry/DiscoveryProbes.h"
#include "registry/EventLog.h"
#include "registry/PendingAlarms.h"
#include "registry/RegistrySettings.h"
#include "registry/UdpDiscovery.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class DevicePropertyEdits;
class TreeFileSaver;
class UserDialogs;

/** The registry: the program's single model of every device ever seen.

    It owns the registry tree (saved as the known-device file) and every device object. A
    view shows copies of the registry's nodes and hands the user's changes of a copy to
    takeEdit; the registry takes them into its own node and acts on requests. Its listeners
    hear when devices are filed or cleared and when a W9's alarms change. Requests for
    firmware updates and configuration files go to the flows its options make (DeviceFlows);
    its settings come in as values (RegistrySettings).

    Discovery answers, background reconnects and the supervision poll talk to the devices on
    the registry's workers; their results reach the trees on the message thread. Each device
    has one probe or connect at a time, and one poll at a time, which skips a round while
    someone else is talking to the device.
*/
class DeviceTree : private juce::ValueTree::Listener,
                   private juce::MultiTimer,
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

        /** The settings at start-up; later changes come through applySettings. */
        RegistrySettings settings;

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

        /** A W9's alarms came or went. */
        virtual void alarmsChanged (const W9Device& device) { juce::ignoreUnused (device); }
    };

    enum TimerIds
    {
        saveTimer = 0,
        discoveryTimer = 2,
        supervisionTimer = 3,
        reconnectTimer = 4,
        filingTimer = 5
    };

    /** Arrivals in a burst are filed together at most once in this time. */
    static constexpr int filingIntervalMs = 50;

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
    ZVKDevice* getDevice (const juce::String& macAddress) const;

    /** The same, shared: a job on the workers keeps the object alive with it until the job's
        completion has run on the message thread.
    */
    std::shared_ptr<ZVKDevice> getSharedDevice (const juce::String& macAddress) const;

    /** Files a device that has come online; the registry takes ownership. */
    void addDevice (ZVKDevice* device);

    void scheduleSave();
    void saveDevices();
    void loadDevices();
    void resetDevices();

    //==============================================================================
    /** Connects a device that answered at ip with its MAC text and model code: a W9 for the
        model code "PLV2", a browser device for any other, with the exchanges on the calling
        thread. Discovery answers and devices added by address make the same choices on the
        workers (handleAnswer, connectAddedDevice).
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

    /** Polls every device and keeps its node's Online_RO current (timer 3). The polls run on
        the workers; a device whose last poll is still running is left out of this round.
    */
    void superviseDevices();

    /** An answer from mac at ip, from discovery or a reconnect: the model probe and the
        connect run on the workers, then the device is filed as connectDevice would. While
        one answer of a MAC text is being handled, further ones are merged into it.
        finished, if given, is called on the message thread when the handling has ended.
        The answer of a device that has no object yet goes in the workers' discovery lane.
    */
    void handleAnswer (const juce::String& ipAddress, const juce::String& macAddress,
                       std::function<void()> finished = {});

    /** Connects a device that the user added by address and that answered with mac and
        modelCode, as connectDevice would, with the exchanges on the workers. done runs on the
        message thread once the device is filed and shown (true) or could not connect (false).
        While an answer of this MAC text is in hand already, that answer files the device and
        done is told true at once.
    */
    void connectAddedDevice (const juce::String& ipAddress, const juce::String& macAddress,
                             const juce::String& modelCode, std::function<void (bool connected)> done);

    /** True while an answer of this MAC text is being probed or its device connected. */
    bool isHandlingAnswer (const juce::String& macAddress) const { return answersInHand.count (macAddress) != 0; }

    /** True while arrivals wait for the rest of filingIntervalMs to be filed. */
    bool isFilingPending() const noexcept { return isTimerRunning (filingTimer); }

    /** Whether a view shows the device online: it has a device object and its last poll, if
        any since it was filed, was answered.
    */
    bool isShownOnline (const juce::String& macAddress) const;

    /** A view changed property on its copy of a device's node (or on its root): the registry
        takes the copy's properties into its own node (all but NodeSelected_RO and
        DeviceAlarms_RO, which are the view's), acts on a request the property makes (loading
        or saving configurations, a firmware update), sends an edit of an editable property to
        the device, and saves. Writes it makes in answer land on the copy.
    */
    void takeEdit (juce::ValueTree& shownNode, const juce::Identifier& property);

    DeviceWorkers& getWorkers() noexcept { return *workers; }
    DeviceReconnector& getReconnector() noexcept { return *reconnector; }
    DevicePropertyEdits& getPropertyEdits() noexcept { return *propertyEdits; }

    /** The answers discovery hands on from devices not known yet, and what a flood dropped. */
    DiscoveryProbes& getDiscoveryProbes() noexcept { return *discoveryProbes; }

    //==============================================================================
    juce::ValueTree findDeviceNode (const juce::String& macAddress) const;

    /** Every property name that some device marked editable; writes of these are forwarded
        to the device.
    */
    static juce::Array<juce::Identifier>& editableProperties();

    bool isBroadcastEnabled() const noexcept { return broadcastEnabled; }

    /** Acts on changed settings: discovery pauses while "Do UDP Broadcast" is off, and
        switched on it searches at once (the user has just asked for devices).
    */
    void applySettings (const RegistrySettings& newSettings);

    /** Asks the user whether to forget every known device, and does so if told yes. */
    void askToResetDevices();

    /** Sends the discovery request now (on every interface, as the first one went), unless
        "Do UDP Broadcast" is off. Returns whether it went out.
    */
    bool searchAgain();

    /** The discovery socket, or null. */
    UdpDiscovery* getDiscovery() const noexcept { return discovery.get(); }

    EventLog& getEventLog() noexcept { return eventLog; }
    DeviceChangeDetector& getDeviceChangeDetector() noexcept { return deviceChangeDetector; }

    /** The firmware and configuration flows, or null when the options made none. */
    DeviceFlows* getFlows() noexcept { return flows.get(); }

    /** The map's owner of this object, or null when it is not filed. */
    std::shared_ptr<ZVKDevice> owningPointerFor (ZVKDevice* device) const;

    /** How many times the known-device file was written; lets tests see the debounce. */
    int getNumSaves() const noexcept;

    /** The file moved aside at start-up because it could not be read, if any. */
    juce::File getUnreadableFileKept() const { return unreadableFileKept; }

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void timerCallback (int timerID) override;
    void udpPacketReceived (const juce::uint8* data, int length, const juce::uint8* senderAddress) override;
    void devicesChanged() override;

    template <class EthernetDevice>
    bool connectNewDevice (const juce::String& ipAddress, const juce::String& macAddress);

    /** The connect step of handleAnswer, once the probe has given the model code; a new
        device is connected in the given lane.
    */
    void connectAnswer (const juce::String& ipAddress, const juce::String& macAddress, const juce::String& modelCode,
                        std::function<void()> finished, DeviceWorkers::Lane lane = DeviceWorkers::Lane::device);

    template <class EthernetDevice>
    void connectNewDeviceOnWorker (const juce::String& ipAddress, const juce::String& macAddress,
                                   std::function<void()> finished, DeviceWorkers::Lane lane);

    void reconnectOnWorker (std::shared_ptr<ZVKDevice> device, const juce::String& macAddress, std::function<void()> finished);
    void pollFinished (const std::shared_ptr<ZVKDevice>& device, bool polled, bool answered);

    /** W9 alarms met off the message thread wait in pendingAlarms until it logs them. */
    void logAlarm (W9Device& device, const juce::String& message, int level);
    void logPendingAlarms (bool showOnRows = true);

    /** Says a discovery flood's dropping on standard error and in the event log. */
    void sayAboutDiscovery (const juce::String& ipAddress, const juce::String& text, bool isFault);

    /** Hands the answers the discovery socket had to drop to discoveryProbes' count. */
    void countSocketDrops (juce::uint32 nowMs);

    /** Logs the arrival of a device whose information was read, and files it. */
    void fileArrival (const std::shared_ptr<ZVKDevice>& device, bool inBatch = false);

    /** A device connected and read by a worker: filed with the next burst of arrivals. */
    void arrivedOnWorker (const std::shared_ptr<ZVKDevice>& device);

    /** Files a device object under its MAC text (the registry's part of addDevice). */
    void fileDevice (const std::shared_ptr<ZVKDevice>& device, bool inBatch = false);

    /** Filing now, or once filingIntervalMs have passed since the last. */
    void requestFiling();

    /** Files the waiting arrivals together, if any. */
    void fileWaitingArrivals();

    /** Shows on a W9's node whether it waits in its update mode. */
    void showUpdateState (ZVKDevice& device);

    /** Tells the listeners what they have to show anew. */
    template <typename Callback>
    void tellListeners (Callback&& callback);

    void answerHandled (const juce::String& macAddress, const std::function<void()>& finished);

    /** One background attempt of the reconnector at a node's stored address. */
    void reconnect (const juce::String& ipAddress, const juce::String& nodeMacAddress);

    void commsError (ZVKDevice*) override {}
    void psuStateChanged (W9Device* device, int supplyIndex, bool on) override;
    void videoReferenceChanged (W9Device* device, bool locked) override;
    void audioSyncChanged (W9Device* device, bool locked) override;

    void takeNodeProperties (const juce::ValueTree& node, juce::ValueTree& deviceNode);
    void actOnRequest (juce::ValueTree& node, const juce::Identifier& property, ZVKDevice& device);

    //==============================================================================
    UserDialogs& dialogs;
    const Options options;

    bool saveDue = false;
    juce::ValueTree registryTree { DeviceIds::Devices };
    juce::Array<Listener*> listeners;
    // Shared with the jobs under way on a device, which keep it alive until their completions
    // have run; it dies on the message thread.
    std::map<juce::String, std::shared_ptr<ZVKDevice>> devices;
    std::set<juce::String> answersInHand;

    /** Where a device's polls stand: one running, its last answer, and what its node shows. */
    struct PollState
    {
        enum Answer
        {
            unknown,   // not polled since it was filed
            answered,
            silent
        };

        bool inHand = false;
        Answer answer = unknown;
        Answer shown = unknown;
    };

    std::unordered_map<const ZVKDevice*, PollState> polls;
    double lastFilingMs = 0;
    std::vector<std::shared_ptr<ZVKDevice>> waitingArrivals;
    bool filing = false;

    PendingAlarms pendingAlarms;
    std::unique_ptr<DeviceReconnector> reconnector;
    std::unique_ptr<DeviceWorkers> workers { std::make_unique<DeviceWorkers>() };
    DeviceChangeDetector deviceChangeDetector;
    EventLog eventLog { dialogs };
    std::unique_ptr<DeviceFlows> flows;
    std::unique_ptr<DevicePropertyEdits> propertyEdits;
    std::unique_ptr<DiscoveryProbes> discoveryProbes;
    int socketDropsCounted = 0;
    bool broadcastEnabled = true;
    std::unique_ptr<UdpDiscovery> discovery;

    std::unique_ptr<TreeFileSaver> saver;
    juce::File unreadableFileKept;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DeviceTree)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceTree)
};
