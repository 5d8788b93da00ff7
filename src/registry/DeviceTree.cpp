#include "registry/DeviceTree.h"

#include "comms/W9Device.h"
#include "registry/AlarmRecorder.h"
#include "registry/DeviceDiscovery.h"
#include "registry/DevicePropertyEdits.h"
#include "registry/KnownDeviceFile.h"
#include "registry/NodeEdits.h"
#include "registry/NodeHelpers.h"
#include "registry/Supervision.h"
#include "registry/UserDialogs.h"


using namespace DeviceIds;

//==============================================================================
DeviceTree::DeviceTree (UserDialogs& d) : DeviceTree (d, Options {}) {}

DeviceTree::DeviceTree (UserDialogs& d, const Options& o)
    : dialogs (d), options (o),
      deviceChangeDetector ("DevChange", o.deviceEventSource != nullptr ? o.deviceEventSource() : DeviceChangeDetector::createSystemSource())
{
    const auto findNode = [this] (const juce::String& mac) { return findDeviceNode (mac); };

    // Loaded first: the parts that keep a handle on the registry tree must see the loaded one.
    knownDevices = std::make_unique<KnownDeviceFile> (knownDeviceFile, registryTree, dialogs);
    registryTree.setProperty (WindowPosition_RO, defaultMainWindowPosition, nullptr);
    knownDevices->load();

    supervision = std::make_unique<Supervision> (devices, *workers, eventLog, findNode, [this] { alarms->logPending(); });
    alarms = std::make_unique<AlarmRecorder> (eventLog, *workers, devices, [this] (const W9Device& w9) {
        tellListeners ([&w9] (Listener& l) { l.alarmsChanged (w9); });
    });
    answers = std::make_unique<AnswerPipeline> (static_cast<AnswerPipeline::Filer&> (*this), devices, *workers, eventLog, findNode, options.devicePort);
    reconnector = std::make_unique<DeviceReconnector> (registryTree, [this] (const juce::String& ip, const juce::String& mac) {
        answers->reconnect (ip, mac, [this, mac] { reconnector->attemptFinished (mac, juce::Time::getMillisecondCounter()); });
    });

    if (options.flows != nullptr)
        flows = options.flows (*this, dialogs);
    propertyEdits = std::make_unique<DevicePropertyEdits> (dialogs, *workers, findNode);
    nodeEdits = std::make_unique<NodeEdits> (
        devices, *propertyEdits, findNode, [this] { return flows.get(); }, [this] { scheduleSave(); });

    discovery = std::make_unique<DeviceDiscovery> (options.discoveryPort, options.broadcastAddress, options.settings.doUdpBroadcast,
                                                   devices, *answers, eventLog);

    if (auto* socket = discovery->getSocket())
        socket->setInterfaces (options.interfaces);
    deviceChangeDetector.setListener (this);

    startTimer (supervisionTimer, 500);
    startTimer (reconnectTimer, 250);

    registryTree.addListener (this);
}

DeviceTree::~DeviceTree()
{
    // Firmware transfers head for their next safe point while the workers wind down.
    if (flows != nullptr)
        flows->stopTransfers();

    // Connects to vanished hosts give up now; whatever the workers found is not filed.
    workers->stop();

    // Alarms met by polls whose completions will not run any more are logged all the same.
    alarms->logPending (false);

    deviceChangeDetector.setListener (nullptr);
    knownDevices->cancelSaveSoon();
    discovery->stopTicking();
    stopTimer (supervisionTimer);
    stopTimer (reconnectTimer);

    // Running updates end before any device object goes: each end is logged and stored on
    // its node, and each W9 told to leave its update mode, here now that the workers are gone.
    if (flows != nullptr)
        flows->endNow();

    flows.reset();
    registryTree.removeListener (this);

    for (auto child : registryTree)
        child.setProperty (Online_RO, false, nullptr);

    saveDevices();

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

template <typename Callback>
void DeviceTree::tellListeners (Callback&& callback)
{
    for (int i = listeners.size(); --i >= 0;)
        if (auto* l = listeners[i])
            callback (*l);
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

//==============================================================================
void DeviceTree::deviceCameOnline (ZVKDevice* device)
{
    jassert (device != nullptr);

    device->readInformation();

    auto owner = owningPointerFor (device);
    fileArrival (owner != nullptr ? owner : std::shared_ptr<ZVKDevice> (device));
}

//==============================================================================
void DeviceTree::addDevice (ZVKDevice* device)
{
    jassert (device != nullptr);

    auto owner = owningPointerFor (device);
    fileDevice (owner != nullptr ? owner : std::shared_ptr<ZVKDevice> (device));
}

void DeviceTree::fileNow (const std::shared_ptr<ZVKDevice>& device)
{
    fileArrival (device);
}

void DeviceTree::fileTogether (const std::vector<std::shared_ptr<ZVKDevice>>& arrivals)
{
    // Filed together, as each would be alone: logged, filed, shown and saved.
    {
        const EventLog::ScopedBatch batch (eventLog);

        for (auto& device : arrivals)
            fileArrival (device, true);
    }

    tellListeners ([] (Listener& l) { l.devicesFiled(); });

    for (auto& device : arrivals)
        if (owningPointerFor (device.get()) == device)
            showUpdateState (*device);

    knownDevices->saveInBackground();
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
        alarms->watch (*w9);

    fileDevice (owner, inBatch);
}

void DeviceTree::fileDevice (const std::shared_ptr<ZVKDevice>& owner, bool inBatch)
{
    if (auto replaced = devices.put (owner))
        supervision->objectGone (replaced.get());

    // It has just answered: whatever its last poll said is past.
    supervision->deviceFiled (*owner);

    {
        // Filing saves by itself, at once or with its batch.
        const juce::ScopedValueSetter<bool> savedByFiling (filing, true);
        writeNode (*owner);
    }

    // A batch of arrivals is shown and saved once, by its caller.
    if (! inBatch)
    {
        answers->noteFiled();
        tellListeners ([] (Listener& l) { l.devicesFiled(); });
        showUpdateState (*owner);
        saveDevices();
    }
}

void DeviceTree::writeNode (ZVKDevice& device)
{
    const auto key = device.getMacAddress();
    auto node = findDeviceNode (key);

    if (! node.isValid())
    {
        node = juce::ValueTree (juce::Identifier (device.getTypeName()));
        registryTree.appendChild (node, nullptr);
    }

    for (auto* p : device.getProperties())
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

    // Filed because it has just answered.
    node.setProperty (LastSeen, Supervision::lastSeenText (juce::Time::getCurrentTime()), nullptr);

    if (! node.hasProperty (DeviceOpen_RO))
        node.setProperty (DeviceOpen_RO, false, nullptr);

    if (! node.hasProperty (WindowPosition_RO))
        node.setProperty (WindowPosition_RO, defaultEditorWindowPosition, nullptr);

    node.setProperty (DeviceInUpdateMode_RO, device.isInUpdateMode.load(), nullptr);
    node.setProperty (Online_RO, true, nullptr);

    if (device.getTypeName() == Browser.toString())
        node.setProperty (DeviceHasBrowserEditor_RO, true, nullptr);

    node.removeProperty (DeviceWantsUpdate_RO, nullptr);
    node.removeProperty (DeviceUpdateComplete_RO, nullptr);
    node.removeProperty (DeviceUpdateProgress_RO, nullptr);
}

void DeviceTree::showUpdateState (ZVKDevice& device)
{
    if (flows != nullptr)
        flows->deviceFiled (device);

    if (device.getTypeName() == W9.toString())
    {
        if (auto node = findDeviceNode (device.getMacAddress()); node.isValid())
        {
            if (device.isInUpdateMode)
            {
                node.setProperty (DeviceUpdateProgress_RO, 0, nullptr);

                if (auto* w9 = dynamic_cast<W9Device*> (&device); w9 != nullptr && flows != nullptr)
                    flows->w9InUpdateMode (*w9);
            }
            else
            {
                node.removeProperty (DeviceUpdateProgress_RO, nullptr);
            }
        }
    }
}

//==============================================================================
void DeviceTree::devicesChanged()
{
    // An adapter plugged in or a link come up may lead to devices not yet asked.
    discovery->askAgainSoon();
}


void DeviceTree::timerCallback (int timerID)
{
    if (timerID == supervisionTimer)
    {
        superviseDevices();
        discovery->tickAdmission (juce::Time::getMillisecondCounter());
    }
    else if (timerID == reconnectTimer)
    {
        reconnector->tick (juce::Time::getMillisecondCounter());
    }
}

//==============================================================================
void DeviceTree::scheduleSave()
{
    knownDevices->saveSoon();
}

void DeviceTree::saveDevices()
{
    knownDevices->saveNow();
}

int DeviceTree::getNumSaves() const noexcept
{
    return knownDevices->getNumSaves();
}

juce::File DeviceTree::getUnreadableFileKept() const
{
    return knownDevices->getUnreadableFileKept();
}

void DeviceTree::resetDevices()
{
    // Deleting a device object would pull it from under its update thread.
    if (devices.isAnyUpdating())
    {
        dialogs.showMessage ("ZVK Remote", "A firmware update is running. The known devices can be cleared once it has finished.");
        return;
    }

    knownDevices->clear();

    if (flows != nullptr)
        flows->clearQueue();
    devices.clear();

    registryTree.removeAllChildren (nullptr);
    supervision->forgetAll();
    tellListeners ([] (Listener& l) { l.devicesCleared(); });

    discovery->askAgainSoon();
}

void DeviceTree::setPollObserver (PollObserver* observer) noexcept
{
    supervision->setPollObserver (observer);
}

int DeviceTree::removeFromList (const juce::StringArray& macAddresses)
{
    int removed = 0;

    for (const auto& mac : macAddresses)
    {
        auto node = findDeviceNode (mac);
        auto* device = devices.get (mac);

        // Only what is away: a device online, or one taking firmware, stays.
        if (! node.isValid() || (bool) node[Online_RO] || (device != nullptr && device->isUpdating))
            continue;

        eventLog.logEvent ({ node.getType().toString(), mac, node[IPAddress].toString(), node[DeviceName].toString(),
                             "Removed from the list", EventLog::ordinary });

        if (device != nullptr)
        {
            supervision->objectGone (device);
            devices.remove (mac);
        }

        registryTree.removeChild (node, nullptr);
        ++removed;
    }

    if (removed > 0)
    {
        scheduleSave();
        tellListeners ([] (Listener& l) { l.devicesRemoved(); });
    }

    return removed;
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
void DeviceTree::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    // Whoever set it, the node now shows this: a poll writes only a change from it.
    if (property == Online_RO && node.hasProperty (MacAddress))
        supervision->nodeShows (getDevice (node[MacAddress].toString()), (bool) node[Online_RO]);

    if (! filing)
        scheduleSave();
}
