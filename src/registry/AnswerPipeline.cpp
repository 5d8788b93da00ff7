#include "registry/AnswerPipeline.h"

#include "comms/BrowserEthernetDevice.h"
#include "comms/DeviceProbe.h"
#include "comms/W9EthernetDevice.h"
#include "registry/DeviceAddressProbe.h"
#include "registry/DeviceIds.h"
#include "registry/DeviceMap.h"
#include "registry/EventLog.h"

using namespace DeviceIds;

AnswerPipeline::AnswerPipeline (Filer& f, DeviceMap& d, DeviceWorkers& w, EventLog& e, NodeFinder finder, int port)
    : filer (f), devices (d), workers (w), eventLog (e), findDeviceNode (std::move (finder)), devicePort (port)
{
}

AnswerPipeline::~AnswerPipeline()
{
    stopTimer();
}

//==============================================================================
void AnswerPipeline::handleAnswer (const juce::String& ip, const juce::String& mac, std::function<void()> finished)
{
    // A device answers every request and announcement; while one answer is in hand the
    // others would only probe it again.
    if (! answersInHand.insert (mac).second)
    {
        if (finished != nullptr)
            workers.post (std::move (finished));

        return;
    }

    const auto port = devicePort;
    const auto lane = devices.get (mac) != nullptr ? DeviceWorkers::Lane::device : DeviceWorkers::Lane::discovery;

    workers.run ([this, ip, mac, port, finished, lane]() -> DeviceWorkers::Completion {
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

void AnswerPipeline::reconnect (const juce::String& ip, const juce::String& nodeMac, std::function<void()> finished)
{
    const auto port = devicePort;

    // The address may belong to another device by now: it is asked who it is, and its answer
    // is handled as that device's discovery answer would be.
    workers.run ([this, ip, nodeMac, port, finished]() -> DeviceWorkers::Completion {
        const auto found = DeviceAddressProbe::probe (ip, port);

        return [this, ip, nodeMac, found, finished] {
            const auto mac = found.macAddress;

            // Another device that is online already was only met at this node's old address.
            const bool otherOnline = mac != nodeMac && (bool) findDeviceNode (mac)[Online_RO];
            auto* existing = devices.get (mac);

            if (! found.answered || otherOnline || (existing != nullptr && existing->isUpdating) || ! answersInHand.insert (mac).second)
            {
                finished();
                return;
            }

            connectAnswer (ip, mac, found.modelCode, finished);
        };
    });
}

void AnswerPipeline::connectAddedDevice (const juce::String& ip, const juce::String& mac, const juce::String& modelCode,
                                         std::function<void (bool)> done)
{
    if (! answersInHand.insert (mac).second)
    {
        workers.post ([done] { done (true); });
        return;
    }

    connectAnswer (ip, mac, modelCode, [this, mac, done] {
        // The user waits for this one device: it is filed now, not with the next burst.
        if (! waitingArrivals.empty())
            fileWaitingArrivals();

        done (devices.get (mac) != nullptr);
    });
}

void AnswerPipeline::answerHandled (const juce::String& mac, const std::function<void()>& finished)
{
    answersInHand.erase (mac);

    if (finished != nullptr)
        finished();
}

void AnswerPipeline::connectAnswer (const juce::String& ip, const juce::String& mac, const juce::String& modelCode,
                                    std::function<void()> finished, DeviceWorkers::Lane lane)
{
    // The same choices as connectNow, with the exchanges on a worker.
    auto existing = devices.owningPointerFor (devices.get (mac));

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

        connectNewOnWorker<W9EthernetDevice> (ip, mac, finished, lane);
        return;
    }

    if (auto* browser = dynamic_cast<BrowserEthernetDevice*> (existing.get()); browser != nullptr && browser->getIPAddress() == ip)
    {
        reconnectOnWorker (existing, mac, finished);
        return;
    }

    connectNewOnWorker<BrowserEthernetDevice> (ip, mac, finished, lane);
}

void AnswerPipeline::reconnectOnWorker (std::shared_ptr<ZVKDevice> device, const juce::String& mac, std::function<void()> finished)
{
    workers.run ([this, device, mac, finished]() -> DeviceWorkers::Completion {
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
            if (devices.owningPointerFor (device.get()) != nullptr)
                arrivedOnWorker (device);

            answerHandled (mac, finished);
        };
    });
}

template <class EthernetDevice>
void AnswerPipeline::connectNewOnWorker (const juce::String& ip, const juce::String& mac, std::function<void()> finished,
                                         DeviceWorkers::Lane lane)
{
    const auto port = devicePort;

    workers.run ([this, ip, mac, port, finished]() -> DeviceWorkers::Completion {
        std::shared_ptr<ZVKDevice> device = std::make_shared<EthernetDevice> (ip, mac, port);
        const bool ok = device->isConnected() && device->readInformation();

        return [this, device, mac, ok, finished] {
            // As in connectNewNow: unreachable, or not telling who it is.
            if (ok)
                arrivedOnWorker (device);
            else
                eventLog.logEvent (*device, "Failed to connect", EventLog::fault);

            answerHandled (mac, finished);
        };
    },
                 lane);
}

//==============================================================================
void AnswerPipeline::arrivedOnWorker (const std::shared_ptr<ZVKDevice>& owner)
{
    // Arrivals come in bursts: they wait up to filingIntervalMs and are handed over together,
    // unless the node of a W9 in its update mode is needed at once.
    if (owner->isInUpdateMode)
    {
        filer.fileNow (owner);
        return;
    }

    waitingArrivals.push_back (owner);

    if (isTimerRunning())
        return;

    const auto sinceLast = juce::Time::getMillisecondCounterHiRes() - lastFilingMs;

    if (sinceLast >= filingIntervalMs)
        fileWaitingArrivals();
    else
        startTimer (juce::jmax (1, filingIntervalMs - (int) sinceLast));
}

void AnswerPipeline::timerCallback()
{
    fileWaitingArrivals();
}

void AnswerPipeline::noteFiled()
{
    lastFilingMs = juce::Time::getMillisecondCounterHiRes();
}

void AnswerPipeline::fileWaitingArrivals()
{
    stopTimer();
    noteFiled();

    if (waitingArrivals.empty())
        return;

    auto arrivals = std::move (waitingArrivals);
    waitingArrivals.clear();
    filer.fileTogether (arrivals);
}

//==============================================================================
bool AnswerPipeline::connectNow (const juce::String& ip, const juce::String& mac, const juce::String& modelCode)
{
    // An update thread owns the connection of a device it updates: nothing may reconnect,
    // re-read or replace that device meanwhile.
    if (auto* existing = devices.get (mac); existing != nullptr && existing->isUpdating)
        return true;

    if (modelCode == "PLV2")
        return connectW9Now (ip, mac);

    return connectBrowserNow (ip, mac);
}

template <class EthernetDevice>
bool AnswerPipeline::connectNewNow (const juce::String& ip, const juce::String& mac)
{
    auto device = std::make_unique<EthernetDevice> (ip, mac, devicePort);

    // A device that cannot be reached, or that does not tell who it is, is logged and
    // forgotten: filed without its MAC text it could never be found again.
    if (device->isConnected() && device->readInformation())
    {
        filer.fileNow (std::shared_ptr<ZVKDevice> (device.release()));
        return true;
    }

    eventLog.logEvent (*device, "Failed to connect", EventLog::fault);
    return false;
}

bool AnswerPipeline::connectBrowserNow (const juce::String& ip, const juce::String& mac)
{
    if (auto* existing = dynamic_cast<BrowserEthernetDevice*> (devices.get (mac));
        existing != nullptr && existing->getIPAddress() == ip)
    {
        // A known device is reported online on every answer; the next poll tells the truth.
        const auto lock = existing->lockExchanges();
        existing->connect();
        existing->readStatus();
        filer.deviceCameOnline (existing);
        return true;
    }

    return connectNewNow<BrowserEthernetDevice> (ip, mac);
}

bool AnswerPipeline::connectW9Now (const juce::String& ip, const juce::String& mac)
{
    if (auto* existing = dynamic_cast<W9EthernetDevice*> (devices.get (mac));
        existing != nullptr && existing->getIPAddress() == ip)
    {
        if (existing->isConnected())
            return true;

        const auto lock = existing->lockExchanges();
        existing->connect();
        existing->readStatus();
        filer.deviceCameOnline (existing);
        return true;
    }

    return connectNewNow<W9EthernetDevice> (ip, mac);
}
