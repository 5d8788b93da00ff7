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
#include "registry/PollObserver.h"
#include "registry/RegistrySettings.h"
#include "registry/UdpDiscovery.h"
#include "registry/GroupComparator.h"
#include "registry/SortTerms.h"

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

    It owns the registry tree (saved as the known-device file), the display tree that the
    device view shows, and every device object. Views only write properties on display-tree
    nodes; the registry mirrors those writes into the registry tree and acts on requests.
    Requests for firmware updates and configuration files go to the flows its options make
    (DeviceFlows); its settings come in as values (RegistrySettings).

    Discovery answers, background reconnects and the supervision poll talk to the devices on
    the registry's workers; their results reach the trees on the message thread. Each device
    has one probe or connect at a time, and one poll at a time, which skips a round while
    someone else is talking to the device.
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

        /** The settings at start-up; later changes come through applySettings. */
        RegistrySettings settings;

        /** The interfaces discovery asks on when it broadcasts; empty: every one. */
        juce::StringArray interfaces;

        /** Makes the firmware and configuration flows the registry owns; null: none. */
        std::function<std::unique_ptr<DeviceFlows> (DeviceTree&, UserDialogs&)> flows;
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
        supervisionTimer = 3,
        reconnectTimer = 4,
        rebuildTimer = 5
    };

    /** Arrivals and changes in a burst rebuild the display tree at most once in this time. */
    static constexpr int rebuildIntervalMs = 50;

    static inline const juce::String knownDeviceFile { "/ZVK Remote/ZVKRemote.xml" };

    explicit DeviceTree (UserDialogs& dialogs);
    DeviceTree (UserDialogs& dialogs, const Options& options);
    ~DeviceTree() override;

    //==============================================================================
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    juce::ValueTree getRegistryTree() const { return registryTree; }
    juce::ValueTree getDisplayTree() const { return displayTree; }
    SortTerms& getSortTerms() { return sortTerms; }
    const Options& getOptions() const noexcept { return options; }

    /** The device object for a MAC text, or null. */
    ZVKDevice* getDevice (const juce::String& macAddress) const;

    /** The same, shared: a job on the workers keeps the object alive with it until the job's
        completion has run on the message thread.
    */
    std::shared_ptr<ZVKDevice> getSharedDevice (const juce::String& macAddress) const;

    /** Files a device that has come online; the registry takes ownership. */
    void addDevice (ZVKDevice* device);

    void rebuildDisplayTree();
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

    /** True while a display rebuild waits for the rest of rebuildIntervalMs. */
    bool isDisplayRebuildPending() const noexcept { return isTimerRunning (rebuildTimer); }

    DeviceWorkers& getWorkers() noexcept { return *workers; }
    DeviceReconnector& getReconnector() noexcept { return *reconnector; }
    DevicePropertyEdits& getPropertyEdits() noexcept { return *propertyEdits; }

    /** The answers discovery hands on from devices not known yet, and what a flood dropped. */
    DiscoveryProbes& getDiscoveryProbes() noexcept { return *discoveryProbes; }

    //==============================================================================
    juce::ValueTree findDeviceNode (const juce::String& macAddress) const;
    juce::ValueTree findDisplayNode (const juce::String& macAddress) const;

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

    /** One observer of the supervision polls, not owned; null removes it. */
    void setPollObserver (PollObserver* observer) noexcept { pollObserver = observer; }
    DeviceChangeDetector& getDeviceChangeDetector() noexcept { return deviceChangeDetector; }

    /** The firmware and configuration flows, or null when the options made none. */
    DeviceFlows* getFlows() noexcept { return flows.get(); }

    /** The map's owner of this object, or null when it is not filed. */
    std::shared_ptr<ZVKDevice> owningPointerFor (ZVKDevice* device) const;

    /** How many times the known-device file was written; lets tests see the debounce. */
    int getNumSaves() const noexcept;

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

    /** The connect step of handleAnswer, once the probe has given the model code; a new
        device is connected in the given lane.
    */
    void connectAnswer (const juce::String& ipAddress, const juce::String& macAddress, const juce::String& modelCode,
                        std::function<void()> finished, DeviceWorkers::Lane lane = DeviceWorkers::Lane::device);

    template <class EthernetDevice>
    void connectNewDeviceOnWorker (const juce::String& ipAddress, const juce::String& macAddress,
                                   std::function<void()> finished, DeviceWorkers::Lane lane);

    void reconnectOnWorker (std::shared_ptr<ZVKDevice> device, const juce::String& macAddress, std::function<void()> finished);
    void pollFinished (const std::shared_ptr<ZVKDevice>& device, bool polled, bool answered, double seconds = 0);

    /** W9 alarms met off the message thread wait in pendingAlarms until it logs them. */
    void logAlarm (W9Device& device, const juce::String& message, int level);
    void logPendingAlarms (bool showOnRows = true);

    /** Says a discovery flood's dropping on standard error and in the event log. */
    void sayAboutDiscovery (const juce::String& ipAddress, const juce::String& text, bool isFault);

    /** Hands the answers the discovery socket had to drop to discoveryProbes' count. */
    void countSocketDrops (juce::uint32 nowMs);

    /** Logs the arrival of a device whose information was read, and files it. */
    void fileArrival (const std::shared_ptr<ZVKDevice>& device, bool inBatch = false);

    /** A device connected and read by a worker: filed with the next display rebuild. */
    void arrivedOnWorker (const std::shared_ptr<ZVKDevice>& device);

    /** Files a device object under its MAC text (the registry's part of addDevice). */
    void fileDevice (const std::shared_ptr<ZVKDevice>& device, bool inBatch = false);

    /** A rebuild now, or once rebuildIntervalMs have passed since the last one. */
    void requestDisplayRebuild();

    /** Files the waiting arrivals, if any, and rebuilds. */
    void rebuildNow();

    /** Shows on a W9's display node whether it waits in its update mode. */
    void showUpdateState (ZVKDevice& device);

    void answerHandled (const juce::String& macAddress, const std::function<void()>& finished);

    /** One background attempt of the reconnector at a node's stored address. */
    void reconnect (const juce::String& ipAddress, const juce::String& nodeMacAddress);

    void commsError (ZVKDevice*) override {}
    void psuStateChanged (W9Device* device, int supplyIndex, bool on) override;
    void videoReferenceChanged (W9Device* device, bool locked) override;
    void audioSyncChanged (W9Device* device, bool locked) override;

    void mirrorDisplayNode (juce::ValueTree& node, const juce::Identifier& property);
    void actOnRequest (juce::ValueTree& node, const juce::Identifier& property, ZVKDevice& device);

    //==============================================================================
    UserDialogs& dialogs;
    const Options options;

    bool saveDue = false;
    SortTerms sortTerms { dialogs };
    juce::ValueTree registryTree { DeviceIds::Devices };
    juce::ValueTree displayTree { DeviceIds::Devices };
    std::unique_ptr<GroupComparator> groupComparator;
    juce::Array<Listener*> listeners;
    // Shared with the jobs under way on a device, which keep it alive until their completions
    // have run; it dies on the message thread.
    std::map<juce::String, std::shared_ptr<ZVKDevice>> devices;
    std::set<juce::String> answersInHand;

    /** Where a device's polls stand: one running, its last answer, and what its display
        node shows.
    */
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
    double lastRebuildMs = 0;
    std::vector<std::shared_ptr<ZVKDevice>> waitingArrivals;

    PendingAlarms pendingAlarms;
    PollObserver* pollObserver = nullptr;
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

    bool listeningToDisplayTree = false;
    std::unique_ptr<TreeFileSaver> saver;
    juce::File unreadableFileKept;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DeviceTree)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceTree)
};
