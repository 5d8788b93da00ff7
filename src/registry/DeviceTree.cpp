#include "registry/DeviceTree.h"

#include "registry/DeviceAddressProbe.h"
#include "comms/BrowserEthernetDevice.h"
#include "comms/DeviceProbe.h"
#include "comms/W9EthernetDevice.h"
#include "registry/AlarmRows.h"
#include "registry/DevicePropertyEdits.h"
#include "registry/NodeHelpers.h"
#include "registry/TreeFileSaver.h"
#include "registry/TreeFiles.h"
#include "registry/UserDialogs.h"
#include "registry/DisplayTreeBuilder.h"

#include <cstdio>

using namespace DeviceIds;

namespace
{
constexpr int minReplyLength = 36;
constexpr int macTextOffset = 17;
constexpr int macTextLength = 17;

/** The MAC text of a discovery reply. The bytes come off the network: the text ends at a
        zero byte, and anything but printable ASCII becomes "?", which no device's MAC text
        holds, so such a reply can never be taken for a known device.
    */
juce::String macTextOfReply (const juce::uint8* data)
{
    std::string text;

    for (int i = macTextOffset; i < macTextOffset + macTextLength && data[i] != 0; ++i)
        text += (data[i] >= 0x20 && data[i] < 0x7f) ? (char) data[i] : '?';

    return juce::String (text);
}

juce::String ipTextOf (const juce::uint8* address)
{
    return juce::String::formatted ("%d.%d.%d.%d", address[0], address[1], address[2], address[3]);
}
}

//==============================================================================
DeviceTree::DeviceTree (UserDialogs& d) : DeviceTree (d, Options {}) {}

DeviceTree::DeviceTree (UserDialogs& d, const Options& o)
    : dialogs (d), options (o),
      deviceChangeDetector ("DevChange", o.deviceEventSource != nullptr ? o.deviceEventSource() : DeviceChangeDetector::createSystemSource())
{
    saver = std::make_unique<TreeFileSaver> (knownDeviceFile, dialogs);
    reconnector = std::make_unique<DeviceReconnector> (registryTree, [this] (const juce::String& ip, const juce::String& mac) {
        reconnect (ip, mac);
    });

    if (options.flows != nullptr)
        flows = options.flows (*this, dialogs);
    propertyEdits = std::make_unique<DevicePropertyEdits> (dialogs, *workers, [this] (const juce::String& mac) { return findDisplayNode (mac); });
    discoveryProbes = std::make_unique<DiscoveryProbes> (
        [this] (const juce::String& ip, const juce::String& mac, std::function<void()> finished) { handleAnswer (ip, mac, std::move (finished)); },
        [this] (const juce::String& ip, const juce::String& text, bool starts) { sayAboutDiscovery (ip, text, starts); });
    groupComparator = std::make_unique<GroupComparator>();

    registryTree.setProperty (WindowPosition_RO, defaultMainWindowPosition, nullptr);

    discovery = std::make_unique<UdpDiscovery> (options.discoveryPort, options.broadcastAddress);
    discovery->setInterfaces (options.interfaces);
    discovery->addListener (this);
    deviceChangeDetector.setListener (this);

    loadDevices();

    broadcastEnabled = options.settings.doUdpBroadcast;
    startTimer (supervisionTimer, 500);
    startTimer (reconnectTimer, 250);

    if (broadcastEnabled)
        startTimer (discoveryTimer, 200);

    sortTerms.setDeviceTree (registryTree);
    sortTerms.addListener (this);
}

DeviceTree::~DeviceTree()
{
    // Firmware transfers head for their next safe point while the workers wind down.
    if (flows != nullptr)
        flows->stopTransfers();

    // Connects to vanished hosts give up now; whatever the workers found is not filed.
    workers->stop();

    // Alarms met by polls whose completions will not run any more are logged all the same.
    logPendingAlarms (false);

    deviceChangeDetector.setListener (nullptr);
    stopTimer (saveTimer);
    stopTimer (discoveryTimer);
    stopTimer (supervisionTimer);
    stopTimer (reconnectTimer);
    stopTimer (rebuildTimer);
    cancelPendingUpdate();
    sortTerms.removeListener (this);

    // Running updates end before any device object goes: each end is logged and stored on
    // its node, and each W9 told to leave its update mode, here now that the workers are gone.
    if (flows != nullptr)
        flows->endNow();

    flows.reset();

    for (auto child : registryTree)
        child.setProperty (Online_RO, false, nullptr);

    saveDevices();

    displayTree.removeListener (this);

    devices.clear();
}

//==============================================================================
void DeviceTree::addListener (Listener* listener)
{
    listeners.addIfNotAlreadyThere (listener);
}

void DeviceTree::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

ZVKDevice* DeviceTree::getDevice (const juce::String& macAddress) const
{
    const auto it = devices.find (macAddress);
    return it != devices.end() ? it->second.get() : nullptr;
}

std::shared_ptr<ZVKDevice> DeviceTree::getSharedDevice (const juce::String& macAddress) const
{
    const auto it = devices.find (macAddress);
    return it != devices.end() ? it->second : nullptr;
}

juce::Array<juce::Identifier>& DeviceTree::editableProperties()
{
    static juce::Array<juce::Identifier> names;
    return names;
}

juce::ValueTree DeviceTree::findDeviceNode (const juce::String& macAddress) const
{
    return findNodeWithProperty (MacAddress, registryTree, macAddress);
}

juce::ValueTree DeviceTree::findDisplayNode (const juce::String& macAddress) const
{
    return findNodeWithProperty (MacAddress, displayTree, macAddress);
}

//==============================================================================
std::shared_ptr<ZVKDevice> DeviceTree::owningPointerFor (ZVKDevice* device) const
{
    for (const auto& entry : devices)
        if (entry.second.get() == device)
            return entry.second;

    return {};
}

void DeviceTree::addDevice (ZVKDevice* device)
{
    jassert (device != nullptr);

    auto owner = owningPointerFor (device);
    fileDevice (owner != nullptr ? owner : std::shared_ptr<ZVKDevice> (device));
}

void DeviceTree::fileDevice (const std::shared_ptr<ZVKDevice>& owner, bool inBatch)
{
    auto* device = owner.get();
    const auto key = device->getMacAddress();

    // A device that now reports another MAC text than the one it was filed under moves to
    // its new key; one object must never sit under two keys.
    for (auto it = devices.begin(); it != devices.end();)
    {
        if (it->second == owner && it->first != key)
            it = devices.erase (it);
        else
            ++it;
    }

    auto& slot = devices[key];

    if (slot != owner)
        slot = owner;

    // It has just answered: whatever its last poll said is past.
    if (auto state = polls.find (device); state != polls.end())
        state->second.answer = PollState::unknown;

    auto node = findDeviceNode (key);

    if (! node.isValid())
    {
        node = juce::ValueTree (juce::Identifier (device->getTypeName()));
        registryTree.appendChild (node, nullptr);
    }

    for (auto* p : device->getProperties())
    {
        // Names ending in "_RO" belong to the program: a device must not open editors, start
        // updates or move windows by reporting them.
        if (p->name.isEmpty() || ! isUserProperty (p->name))
            continue;

        const juce::Identifier name (p->name);

        // An edit on its way to the device keeps showing until its outcome is in.
        if (! propertyEdits->isWriting (key, name))
            node.setProperty (name, p->value, nullptr);

        if (p->editable)
            editableProperties().addIfNotAlreadyThere (name);
    }

    if (! node.hasProperty (DeviceOpen_RO))
        node.setProperty (DeviceOpen_RO, false, nullptr);

    if (! node.hasProperty (WindowPosition_RO))
        node.setProperty (WindowPosition_RO, defaultEditorWindowPosition, nullptr);

    node.setProperty (DeviceInUpdateMode_RO, device->isInUpdateMode.load(), nullptr);
    node.setProperty (Online_RO, true, nullptr);

    if (device->getTypeName() == Browser.toString())
        node.setProperty (DeviceHasBrowserEditor_RO, true, nullptr);

    node.removeProperty (DeviceWantsUpdate_RO, nullptr);
    node.removeProperty (DeviceUpdateComplete_RO, nullptr);
    node.removeProperty (DeviceUpdateProgress_RO, nullptr);

    // A batch of arrivals shares one rebuild and one save, made by its caller.
    if (! inBatch)
    {
        sortTerms.setDeviceTree (registryTree);
        rebuildDisplayTree();
    }

    // The display node of a batch is fresh only after the batch's rebuild.
    if (! inBatch)
        showUpdateState (*device);

    if (! inBatch)
        saveDevices();
}

void DeviceTree::showUpdateState (ZVKDevice& device)
{
    if (flows != nullptr)
        flows->deviceFiled (device);

    if (device.getTypeName() == W9.toString())
    {
        if (auto displayNode = findDisplayNode (device.getMacAddress()); displayNode.isValid())
        {
            if (device.isInUpdateMode)
            {
                displayNode.setProperty (DeviceUpdateProgress_RO, 0, nullptr);

                if (auto* w9 = dynamic_cast<W9Device*> (&device); w9 != nullptr && flows != nullptr)
                    flows->w9InUpdateMode (*w9);
            }
            else
            {
                displayNode.removeProperty (DeviceUpdateProgress_RO, nullptr);
            }
        }
    }
}

//==============================================================================
void DeviceTree::rebuildDisplayTree()
{
    // A rebuild asked for earlier is answered by this one.
    cancelPendingUpdate();
    stopTimer (rebuildTimer);
    lastRebuildMs = juce::Time::getMillisecondCounterHiRes();

    // The rebuild shows a device with an object as online unless its last poll went
    // unanswered: a rebuild for another device's arrival must not show a silent one online
    // (and so keep its background reconnects from ever starting).
    std::unordered_set<const ZVKDevice*> filed;

    for (const auto& entry : devices)
        filed.insert (entry.second.get());

    for (auto it = polls.begin(); it != polls.end();)
    {
        if (filed.count (it->first) == 0 && ! it->second.inHand)
        {
            it = polls.erase (it);
            continue;
        }

        it->second.shown = it->second.answer == PollState::silent ? PollState::silent : PollState::answered;
        ++it;
    }

    const auto showsOnline = [this] (const juce::String& mac) {
        auto* device = getDevice (mac);

        if (device == nullptr)
            return false;

        const auto state = polls.find (device);
        return state == polls.end() || state->second.answer != PollState::silent;
    };

    const auto rootType = sortTerms.getTerm (0).getFilterType().toString();
    displayTree.setProperty (NodeDescription_RO, rootType, nullptr);
    displayTree.setProperty (Property, rootType, nullptr);

    DisplayTreeBuilder builder (registryTree, sortTerms, *groupComparator, showsOnline);
    builder.rebuild (displayTree);

    AlarmRows::showAll (displayTree, [this] (const juce::String& mac) { return dynamic_cast<const W9Device*> (getDevice (mac)); });

    if (! listeningToDisplayTree)
    {
        displayTree.addListener (this);
        listeningToDisplayTree = true;
    }

    for (int i = listeners.size(); --i >= 0;)
        if (auto* l = listeners[i])
            l->deviceTreeRebuilt();
}

void DeviceTree::handleAsyncUpdate()
{
    requestDisplayRebuild();
}

void DeviceTree::requestDisplayRebuild()
{
    if (isTimerRunning (rebuildTimer))
        return;

    const auto sinceLast = juce::Time::getMillisecondCounterHiRes() - lastRebuildMs;

    if (sinceLast >= rebuildIntervalMs)
        rebuildNow();
    else
        startTimer (rebuildTimer, juce::jmax (1, rebuildIntervalMs - (int) sinceLast));
}

void DeviceTree::rebuildNow()
{
    if (waitingArrivals.empty())
    {
        rebuildDisplayTree();
        return;
    }

    // Filed together, as each would be alone: logged, filed, shown and saved.
    auto arrivals = std::move (waitingArrivals);
    waitingArrivals.clear();

    {
        const EventLog::ScopedBatch batch (eventLog);

        for (auto& device : arrivals)
            fileArrival (device, true);
    }

    sortTerms.setDeviceTree (registryTree);
    rebuildDisplayTree();

    for (auto& device : arrivals)
        if (owningPointerFor (device.get()) == device)
            showUpdateState (*device);

    saver->saveInBackground (registryTree);
}

//==============================================================================
void DeviceTree::udpPacketReceived (const juce::uint8* data, int length, const juce::uint8* senderAddress)
{
    // Shorter datagrams include our own one-byte request, which the socket hears too.
    if (length < minReplyLength)
        return;

    const auto mac = macTextOfReply (data);
    const auto ip = ipTextOf (senderAddress);

    if (auto* existing = getDevice (mac))
    {
        // Not even a probe of its own may reach a device while it takes an image.
        if (! existing->isUpdating)
            handleAnswer (ip, mac);

        return;
    }

    // A device not known yet: merged with its answer in hand, else asked who it is if a
    // flood of such answers leaves room.
    if (! isHandlingAnswer (mac))
        discoveryProbes->admit (ip, mac, juce::Time::getMillisecondCounter());
}

//==============================================================================
void DeviceTree::handleAnswer (const juce::String& ip, const juce::String& mac, std::function<void()> finished)
{
    // A device answers every request and announcement; while one answer is in hand the
    // others would only probe it again.
    if (! answersInHand.insert (mac).second)
    {
        if (finished != nullptr)
            workers->post (std::move (finished));

        return;
    }

    const auto port = options.devicePort;
    const auto lane = getDevice (mac) != nullptr ? DeviceWorkers::Lane::device : DeviceWorkers::Lane::discovery;

    workers->run ([this, ip, mac, port, finished, lane]() -> DeviceWorkers::Completion {
        juce::String modelCode;
        const bool answered = probeDeviceModel (ip, mac, modelCode, port);

        return [this, ip, mac, modelCode, answered, finished, lane] {
            if (answered)
                connectAnswer (ip, mac, modelCode, finished, lane);
            else
                answerHandled (mac, finished);
        };
    },
                  lane);
}

void DeviceTree::reconnect (const juce::String& ip, const juce::String& nodeMac)
{
    const auto finished = [this, nodeMac] { reconnector->attemptFinished (nodeMac, juce::Time::getMillisecondCounter()); };
    const auto port = options.devicePort;

    // The address may belong to another device by now: it is asked who it is, and its answer
    // is handled as that device's discovery answer would be.
    workers->run ([this, ip, nodeMac, port, finished]() -> DeviceWorkers::Completion {
        const auto found = DeviceAddressProbe::probe (ip, port);

        return [this, ip, nodeMac, found, finished] {
            const auto mac = found.macAddress;

            // Another device that is online already was only met at this node's old address.
            const bool otherOnline = mac != nodeMac && (bool) findDeviceNode (mac)[Online_RO];
            auto* existing = getDevice (mac);

            if (! found.answered || otherOnline || (existing != nullptr && existing->isUpdating) || ! answersInHand.insert (mac).second)
            {
                finished();
                return;
            }

            connectAnswer (ip, mac, found.modelCode, finished);
        };
    });
}

void DeviceTree::connectAddedDevice (const juce::String& ip, const juce::String& mac, const juce::String& modelCode,
                                     std::function<void (bool)> done)
{
    if (! answersInHand.insert (mac).second)
    {
        workers->post ([done] { done (true); });
        return;
    }

    connectAnswer (ip, mac, modelCode, [this, mac, done] {
        // The user waits for this one device: it is filed now, not with the next rebuild.
        if (! waitingArrivals.empty())
            rebuildNow();

        done (getDevice (mac) != nullptr);
    });
}

void DeviceTree::answerHandled (const juce::String& mac, const std::function<void()>& finished)
{
    answersInHand.erase (mac);

    if (finished != nullptr)
        finished();
}

void DeviceTree::connectAnswer (const juce::String& ip, const juce::String& mac, const juce::String& modelCode,
                                std::function<void()> finished, DeviceWorkers::Lane lane)
{
    // The same choices as connectDevice, with the exchanges on a worker.
    auto existing = owningPointerFor (getDevice (mac));

    if (existing != nullptr && existing->isUpdating)
    {
        answerHandled (mac, finished);
        return;
    }

    if (modelCode == "PLV2")
    {
        if (auto* w9 = dynamic_cast<W9EthernetDevice*> (existing.get()); w9 != nullptr && w9->getIPAddress() == ip)
        {
            if (w9->isConnected())
                answerHandled (mac, finished);
            else
                reconnectOnWorker (existing, mac, finished);

            return;
        }

        connectNewDeviceOnWorker<W9EthernetDevice> (ip, mac, finished, lane);
        return;
    }

    if (auto* browser = dynamic_cast<BrowserEthernetDevice*> (existing.get()); browser != nullptr && browser->getIPAddress() == ip)
    {
        reconnectOnWorker (existing, mac, finished);
        return;
    }

    connectNewDeviceOnWorker<BrowserEthernetDevice> (ip, mac, finished, lane);
}

void DeviceTree::reconnectOnWorker (std::shared_ptr<ZVKDevice> device, const juce::String& mac, std::function<void()> finished)
{
    workers->run ([this, device, mac, finished]() -> DeviceWorkers::Completion {
        ZVKDevice::InformationRead read;

        {
            const auto lock = device->lockExchanges();

            if (auto* transport = device->getTransport())
                transport->connect();

            // The window goes on showing the device as it was: the read is a value of its own
            // until its completion hands it over.
            DeviceInformation::Status status;
            device->readStatus (status);
            read = device->fetchInformation();
        }

        return [this, device, mac, finished, read] {
            // A read cut short would leave the device without its list: what was known stays.
            if (read.ok)
                device->takeInformation (read.information);

            // Cleared away or replaced meanwhile: the answer no longer concerns a known device.
            if (owningPointerFor (device.get()) != nullptr)
                arrivedOnWorker (device);

            answerHandled (mac, finished);
        };
    });
}

template <class EthernetDevice>
void DeviceTree::connectNewDeviceOnWorker (const juce::String& ip, const juce::String& mac, std::function<void()> finished,
                                           DeviceWorkers::Lane lane)
{
    const auto port = options.devicePort;

    workers->run ([this, ip, mac, port, finished]() -> DeviceWorkers::Completion {
        std::shared_ptr<ZVKDevice> device = std::make_shared<EthernetDevice> (ip, mac, port);
        const bool ok = device->isConnected() && device->readInformation();

        return [this, device, mac, ok, finished] {
            // As in connectNewDevice: unreachable, or not telling who it is.
            if (ok)
                arrivedOnWorker (device);
            else
                eventLog.logEvent (*device, "Failed to connect", EventLog::fault);

            answerHandled (mac, finished);
        };
    },
                  lane);
}

void DeviceTree::devicesChanged()
{
    // An adapter plugged in or a link come up may lead to devices not yet asked.
    if (broadcastEnabled && discovery != nullptr)
        discovery->resetRequest();
}

bool DeviceTree::connectDevice (const juce::String& ip, const juce::String& mac, const juce::String& modelCode)
{
    // An update thread owns the connection of a device it updates: nothing may reconnect,
    // re-read or replace that device meanwhile.
    if (auto* existing = getDevice (mac); existing != nullptr && existing->isUpdating)
        return true;

    if (modelCode == "PLV2")
        return connectW9Device (ip, mac);

    return connectBrowserDevice (ip, mac);
}

//==============================================================================
template <class EthernetDevice>
bool DeviceTree::connectNewDevice (const juce::String& ip, const juce::String& mac)
{
    auto device = std::make_unique<EthernetDevice> (ip, mac, options.devicePort);

    // A device that cannot be reached, or that does not tell who it is, is logged and
    // forgotten: filed without its MAC text it could never be found again.
    if (device->isConnected() && device->readInformation())
    {
        fileArrival (std::shared_ptr<ZVKDevice> (device.release()));
        return true;
    }

    eventLog.logEvent (*device, "Failed to connect", EventLog::fault);
    return false;
}

bool DeviceTree::connectBrowserDevice (const juce::String& ip, const juce::String& mac)
{
    if (auto* existing = dynamic_cast<BrowserEthernetDevice*> (getDevice (mac));
        existing != nullptr && existing->getIPAddress() == ip)
    {
        // A known device is reported online on every answer; the next poll tells the truth.
        const auto lock = existing->lockExchanges();
        existing->connect();
        existing->readStatus();
        deviceCameOnline (existing);
        return true;
    }

    return connectNewDevice<BrowserEthernetDevice> (ip, mac);
}

bool DeviceTree::connectW9Device (const juce::String& ip, const juce::String& mac)
{
    if (auto* existing = dynamic_cast<W9EthernetDevice*> (getDevice (mac));
        existing != nullptr && existing->getIPAddress() == ip)
    {
        if (existing->isConnected())
            return true;

        const auto lock = existing->lockExchanges();
        existing->connect();
        existing->readStatus();
        deviceCameOnline (existing);
        return true;
    }

    return connectNewDevice<W9EthernetDevice> (ip, mac);
}

void DeviceTree::deviceCameOnline (ZVKDevice* device)
{
    jassert (device != nullptr);

    device->readInformation();

    auto owner = owningPointerFor (device);
    fileArrival (owner != nullptr ? owner : std::shared_ptr<ZVKDevice> (device));
}

void DeviceTree::arrivedOnWorker (const std::shared_ptr<ZVKDevice>& owner)
{
    // Arrivals come in bursts: they wait for the next display rebuild and are filed with it,
    // unless the display node of a W9 in its update mode is needed at once.
    if (owner->isInUpdateMode)
    {
        fileArrival (owner);
        return;
    }

    waitingArrivals.push_back (owner);
    requestDisplayRebuild();
}

void DeviceTree::fileArrival (const std::shared_ptr<ZVKDevice>& owner, bool inBatch)
{
    auto* device = owner.get();

    if (device->isInUpdateMode)
        eventLog.logEvent (*device, "Came online in update mode", EventLog::fault);
    else
        eventLog.logEvent (*device, "Came online", EventLog::ordinary);

    device->getComms().addListener (this);

    if (auto* w9 = dynamic_cast<W9Device*> (device))
        w9->addListener (static_cast<W9DeviceListener*> (this));

    fileDevice (owner, inBatch);
}

void DeviceTree::superviseDevices()
{
    // Listeners of what a poll sets off may change the map: walk a copy.
    std::vector<std::shared_ptr<ZVKDevice>> all;

    for (const auto& entry : devices)
        all.push_back (entry.second);

    std::vector<DeviceWorkers::Job> round;
    round.reserve (all.size());

    for (auto& device : all)
    {
        // A device that has not answered the last round yet is not asked again.
        auto& state = polls[device.get()];

        if (state.inHand)
            continue;

        state.inHand = true;

        round.push_back ([this, device]() -> DeviceWorkers::Completion {
            bool polled = false, answered = false;
            const auto started = juce::Time::getMillisecondCounterHiRes();

            // Someone else talking to the device (an editor, a transfer, a reconnect) is
            // not waited for: this round leaves its node as it is.
            if (const auto lock = device->tryLockExchanges(); lock.owns_lock())
            {
                polled = true;
                answered = device->pollStatus();
            }

            const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
            return [this, device, polled, answered, seconds] { pollFinished (device, polled, answered, seconds); };
        });
    }

    workers->runAll (std::move (round));
}

void DeviceTree::pollFinished (const std::shared_ptr<ZVKDevice>& device, bool polled, bool answered, double seconds)
{
    auto& state = polls[device.get()];
    state.inHand = false;
    logPendingAlarms();

    // A device cleared away or replaced meanwhile says nothing about the node.
    if (! polled || getDevice (device->getMacAddress()) != device.get())
        return;

    if (pollObserver != nullptr)
        pollObserver->devicePolled (*device, seconds, answered);

    // Logged once, when it falls silent after answering or being filed; the polls that go
    // unanswered after that say nothing new. Being filed again starts afresh.
    if (! answered && state.answer != PollState::silent)
        eventLog.logEvent (*device, "Went offline", EventLog::fault);

    // Only a change is looked up and shown: with a whole plant online, finding every node
    // at every round would keep the message thread busy.
    state.answer = answered ? PollState::answered : PollState::silent;

    if (state.shown == state.answer)
        return;

    state.shown = state.answer;

    if (auto node = findDisplayNode (device->getMacAddress()); node.isValid())
        node.setProperty (Online_RO, answered, nullptr);
}

void DeviceTree::logAlarm (W9Device& device, const juce::String& message, int level)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        eventLog.logEvent (device, message, level);
        AlarmRows::show (device, displayTree);
        return;
    }

    // A poll off the message thread, by the registry or by an editor page: the entry is taken
    // now, while the object is sure to be whole, and written by the message thread.
    const auto information = device.getInformation();
    pendingAlarms.add ({ device.getTypeName(), information.macAddress, information.ipAddress, device.getDisplayName(), message, level });
    workers->post ([this] { logPendingAlarms(); });
}

void DeviceTree::logPendingAlarms (bool showOnRows)
{
    const auto alarms = pendingAlarms.takeAll();

    if (alarms.empty())
        return;

    std::set<juce::String> macs;

    for (const auto& alarm : alarms)
    {
        eventLog.logEvent (alarm);
        macs.insert (alarm.macAddress);
    }

    if (showOnRows)
        for (const auto& mac : macs)
            if (auto* w9 = dynamic_cast<const W9Device*> (getDevice (mac)))
                AlarmRows::show (*w9, displayTree);
}

void DeviceTree::sayAboutDiscovery (const juce::String& ip, const juce::String& text, bool isFault)
{
    // A windowed program has no console: this line is for whoever started it from a shell.
    std::fprintf (stderr, "%s\n", text.toRawUTF8());
    std::fflush (stderr);

    eventLog.logEvent ({ "Discovery", {}, ip, "Discovery", text, isFault ? EventLog::fault : EventLog::ordinary });
}

void DeviceTree::countSocketDrops (juce::uint32 nowMs)
{
    if (discovery == nullptr)
        return;

    const auto dropped = discovery->getNumDropped();
    discoveryProbes->noteDropped (dropped - socketDropsCounted, nowMs);
    socketDropsCounted = dropped;
}

//==============================================================================
void DeviceTree::psuStateChanged (W9Device* device, int supplyIndex, bool on)
{
    logAlarm (*device, juce::String::formatted ("PSU %d ", supplyIndex + 1) + (on ? "On" : "Fault"),
              on ? EventLog::ordinary : EventLog::fault);
}

void DeviceTree::videoReferenceChanged (W9Device* device, bool locked)
{
    logAlarm (*device, juce::String ("Video Reference ") + (locked ? "Locked" : "Unlocked"),
              locked ? EventLog::ordinary : EventLog::fault);
}

void DeviceTree::audioSyncChanged (W9Device* device, bool locked)
{
    logAlarm (*device, juce::String ("Audio Sync ") + (locked ? "Locked" : "Unlocked"),
              locked ? EventLog::ordinary : EventLog::fault);
}

//==============================================================================
void DeviceTree::scheduleSave()
{
    saveDue = true;
    stopTimer (saveTimer);
    startTimer (saveTimer, 500);
}

void DeviceTree::saveDevices()
{
    saver->saveNow (registryTree);
}

int DeviceTree::getNumSaves() const noexcept
{
    return saver->getNumSaves();
}

void DeviceTree::loadDevices()
{
    const auto file = TreeFiles::fileFor (knownDeviceFile);

    if (TreeFiles::loadTreeFromFile (knownDeviceFile, registryTree))
        return;

    // A file that exists but cannot be read must survive the next save.
    if (TreeFiles::isUnreadable (file))
        unreadableFileKept = TreeFiles::moveAside (file);
}

void DeviceTree::timerCallback (int timerID)
{
    if (timerID == discoveryTimer)
    {
        if (broadcastEnabled && discovery != nullptr)
            discovery->tick();
    }
    else if (timerID == supervisionTimer)
    {
        superviseDevices();

        const auto now = juce::Time::getMillisecondCounter();
        countSocketDrops (now);
        discoveryProbes->tick (now);
    }
    else if (timerID == rebuildTimer)
    {
        rebuildNow();
    }
    else if (timerID == reconnectTimer)
    {
        reconnector->tick (juce::Time::getMillisecondCounter());
    }
    else if (timerID == saveTimer)
    {
        stopTimer (saveTimer);

        if (saveDue)
        {
            saveDue = false;

            // With a plant online, writing and syncing the file takes longer than a frame.
            saver->saveInBackground (registryTree);
        }
    }
}

//==============================================================================
void DeviceTree::resetDevices()
{
    // Deleting a device object would pull it from under its update thread.
    for (const auto& entry : devices)
    {
        if (entry.second->isUpdating)
        {
            dialogs.showMessage ("ZVK Remote", "A firmware update is running. The known devices can be cleared once it has finished.");
            return;
        }
    }

    // A save still on its way must not bring the devices back after the file is cleared.
    saver->waitUntilWritten();
    TreeFiles::clearFile (knownDeviceFile);

    if (flows != nullptr)
        flows->clearQueue();
    devices.clear();

    registryTree.removeAllChildren (nullptr);
    rebuildDisplayTree();

    if (broadcastEnabled && discovery != nullptr)
        discovery->resetRequest();
}

void DeviceTree::askToResetDevices()
{
    juce::WeakReference<DeviceTree> self (this);

    dialogs.askTwoButtons ("ZVK Remote", "This will clear all known devices - Are you sure?",
                           "Yes please", "No thanks",
                           [self] (bool yes) {
                               if (yes && self != nullptr)
                                   self->resetDevices();
                           });
}

//==============================================================================
void DeviceTree::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Selection and alarms belong to the view alone: never mirrored, never stored.
    if (property == NodeSelected_RO || property == DeviceAlarms_RO)
        return;

    if (! tree.getParent().isValid() && property == DeviceLoadConfigs_RO && tree.hasProperty (property))
    {
        tree.removeProperty (property, nullptr);
        if (flows != nullptr)
            flows->loadQueued();
    }

    if (tree.hasProperty (MacAddress))
        mirrorDisplayNode (tree, property);

    // A term grouping by this property must follow the new value.
    if (sortTerms.usesType (property))
    {
        sortTerms.refreshType (property);
        triggerAsyncUpdate();
    }

    scheduleSave();
}

bool DeviceTree::searchAgain()
{
    if (! broadcastEnabled || discovery == nullptr || ! discovery->isOpen())
        return false;

    discovery->resetRequest();
    discovery->tick();
    return discovery->hasSentRequest();
}

void DeviceTree::applySettings (const RegistrySettings& newSettings)
{
    const bool wasEnabled = broadcastEnabled;
    broadcastEnabled = newSettings.doUdpBroadcast;

    // Switched on, it searches at once: the user has just asked for devices.
    if (broadcastEnabled && ! wasEnabled && discovery != nullptr)
    {
        discovery->resetRequest();

        if (! isTimerRunning (discoveryTimer))
            startTimer (discoveryTimer, 200);
    }
}

void DeviceTree::mirrorDisplayNode (juce::ValueTree& node, const juce::Identifier& property)
{
    const auto mac = node[MacAddress].toString();
    juce::var previous;

    for (auto child : registryTree)
    {
        if (child[MacAddress].toString() != mac)
            continue;

        previous = child[property];

        for (int i = child.getNumProperties(); --i >= 0;)
        {
            const auto name = child.getPropertyName (i);

            if (! node.hasProperty (name))
                child.removeProperty (name, nullptr);
        }

        for (int i = 0; i < node.getNumProperties(); ++i)
        {
            const auto name = node.getPropertyName (i);

            if (name != NodeSelected_RO && name != DeviceAlarms_RO)
                child.setProperty (name, node[name], nullptr);
        }

        break;
    }

    auto device = getSharedDevice (mac);

    if (device != nullptr)
        actOnRequest (node, property, *device);

    propertyEdits->propertyChanged (node, property, previous, std::move (device));
}

void DeviceTree::actOnRequest (juce::ValueTree& node, const juce::Identifier& property, ZVKDevice& device)
{
    const bool isBrowser = device.getTypeName() == Browser.toString();
    const bool isW9 = device.getTypeName() == W9.toString();

    if (property == DeviceWantsLoadConfig_RO && node.hasProperty (property) && isBrowser)
    {
        if (flows != nullptr)
            flows->queueForLoad (device);

        node.removeProperty (property, nullptr);
    }
    else if (property == DeviceSaveConfig_RO && node.hasProperty (property) && isBrowser)
    {
        node.removeProperty (property, nullptr);

        if (flows != nullptr)
            flows->saveConfiguration (device);
    }
    else if (property == DeviceWantsUpdate_RO && node.hasProperty (property) && (bool) node[property])
    {
        if ((isBrowser || isW9) && flows != nullptr)
            flows->updateRequested (node, device);
    }
}

void DeviceTree::sortTermChanged (int, SortTerm&)
{
    triggerAsyncUpdate();
}

void DeviceTree::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    scheduleSave();
}

void DeviceTree::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    scheduleSave();
}
