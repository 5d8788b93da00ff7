#pragma once

#include "registry/DeviceWorkers.h"

#include <functional>
#include <memory>
#include <set>
#include <vector>

class DeviceMap;
class EventLog;
class ZVKDevice;

/** The way of a device's answer, from discovery, a background reconnect or "Add Device", to a
    device connected, read and handed back to the registry to be filed.

    The model probe, the connect and the reading of the device's information run on the
    registry's workers; the choices between them are made on the message thread. One answer
    per MAC text is in hand at a time: later ones are merged into it. Devices connected on the
    workers come back in bursts and are handed over together, at most once in filingIntervalMs
    (a W9 in its update mode at once), so the registry files, shows and saves a burst once.
*/
class AnswerPipeline : private juce::Timer
{
public:
    /** Where the answers end: the registry files what the pipeline found. */
    class Filer
    {
    public:
        virtual ~Filer() = default;

        /** A device connected and read, to be filed now. */
        virtual void fileNow (const std::shared_ptr<ZVKDevice>& device) = 0;

        /** A burst of devices connected and read, to be filed together. */
        virtual void fileTogether (const std::vector<std::shared_ptr<ZVKDevice>>& devices) = 0;

        /** A known device reconnected on the calling thread: read again and filed now. */
        virtual void deviceCameOnline (ZVKDevice* device) = 0;
    };

    using NodeFinder = std::function<juce::ValueTree (const juce::String& macAddress)>;

    /** Arrivals in a burst are handed over together at most once in this time. */
    static constexpr int filingIntervalMs = 50;

    AnswerPipeline (Filer& filer, DeviceMap& devices, DeviceWorkers& workers, EventLog& eventLog,
                    NodeFinder findDeviceNode, int devicePort);
    ~AnswerPipeline() override;

    /** An answer from mac at ip: probed, connected and handed over. finished, if given, runs
        on the message thread once the answer has been dealt with. The answer of a device
        that has no object yet goes in the workers' discovery lane.
    */
    void handleAnswer (const juce::String& ipAddress, const juce::String& macAddress, std::function<void()> finished = {});

    /** One background attempt at a node's stored address: whoever answers there is handled
        as its discovery answer would be. finished runs once the attempt is over.
    */
    void reconnect (const juce::String& ipAddress, const juce::String& nodeMacAddress, std::function<void()> finished);

    /** A device the user added by address, which answered with mac and modelCode. done runs
        once it is filed (true) or could not connect (false); while an answer of this MAC text
        is in hand already, that answer files it and done is told true at once.
    */
    void connectAddedDevice (const juce::String& ipAddress, const juce::String& macAddress,
                             const juce::String& modelCode, std::function<void (bool connected)> done);

    /** Connects a device that answered with mac and modelCode, with the exchanges on the
        calling thread: a W9 for "PLV2", a browser device for any other.
    */
    bool connectNow (const juce::String& ipAddress, const juce::String& macAddress, const juce::String& modelCode);

    /** connectNow for a browser device, and for a W9 (a connected known W9 is left alone). */
    bool connectBrowserNow (const juce::String& ipAddress, const juce::String& macAddress);
    bool connectW9Now (const juce::String& ipAddress, const juce::String& macAddress);

    /** True while an answer of this MAC text is being probed or its device connected. */
    bool isHandlingAnswer (const juce::String& macAddress) const { return answersInHand.count (macAddress) != 0; }

    /** True while arrivals wait for the rest of filingIntervalMs. */
    bool isFilingPending() const noexcept { return isTimerRunning(); }

    /** Hands the waiting arrivals over now, if any. */
    void fileWaitingArrivals();

    /** Filing has just happened elsewhere: the next burst waits its interval from now. */
    void noteFiled();

private:
    void timerCallback() override;

    void connectAnswer (const juce::String& ipAddress, const juce::String& macAddress, const juce::String& modelCode,
                        std::function<void()> finished, DeviceWorkers::Lane lane = DeviceWorkers::Lane::device);

    template <class EthernetDevice>
    void connectNewOnWorker (const juce::String& ipAddress, const juce::String& macAddress,
                             std::function<void()> finished, DeviceWorkers::Lane lane);

    template <class EthernetDevice>
    bool connectNewNow (const juce::String& ipAddress, const juce::String& macAddress);

    void reconnectOnWorker (std::shared_ptr<ZVKDevice> device, const juce::String& macAddress, std::function<void()> finished);
    void arrivedOnWorker (const std::shared_ptr<ZVKDevice>& device);
    void answerHandled (const juce::String& macAddress, const std::function<void()>& finished);

    Filer& filer;
    DeviceMap& devices;
    DeviceWorkers& workers;
    EventLog& eventLog;
    NodeFinder findDeviceNode;
    const int devicePort;

    std::set<juce::String> answersInHand;
    std::vector<std::shared_ptr<ZVKDevice>> waitingArrivals;
    double lastFilingMs = 0;

    JUCE_DECLARE_NON_COPYABLE (AnswerPipeline)
};
