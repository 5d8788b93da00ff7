#pragma once

#include "SimFlash.h"
#include "SimFrame.h"
#include "SimW9Loader.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace devsim
{
/** How a device misbehaves on its TCP connection. */
struct Faults
{
    bool refuse = false;   // no TCP connection is accepted (and open ones are dropped)
    bool silent = false;   // requests are read but never answered
    int lateMs = 0;   // every reply waits this long
    bool split = false;   // every reply goes out in two segments, 20 ms apart
    int shortBytes = 0;   // every reply is cut to this many bytes (0 = whole)
    bool garbage = false;   // every reply is 64 random bytes
    int closeAfter = 0;   // a connection is closed after this many requests (0 = never)
    bool answerWrites = false;   // commands that expect no reply get one anyway
    bool udpSilent = false;   // discovery requests go unanswered
    bool vanished = false;   // off the network: nothing answered, and new connects never complete
    int stallBlock = -1;   // a W9 stops answering half way through this firmware block

    /** Applies one fault word ("silent", "late:1500", "none", ...); false when unknown. */
    bool apply (const std::string& word);

    std::string describe() const;
};

struct SimProperty
{
    std::string name, value;
    bool editable = false;
};

/** Everything that sets a simulated device up. */
struct DeviceConfig
{
    enum class Kind
    {
        w9,
        browser
    };

    Kind kind = Kind::w9;
    std::string address = "127.0.0.1";
    int tcpPort = 9760;   // 0: any free port
    static constexpr int noWebPage = -2;
    int httpPort = -1;   // browser devices: -1 = port 80, 0 = any free port, noWebPage
    std::string model;   // "PLV2" for a W9, "NQP4" for a browser device unless set
    std::string name;
    std::string mac;   // "%02X-..." text; made from the address when empty
    std::string location = "Rack 1";
    uint8_t hardware[3] = { 1, 0, 4 };
    uint8_t firmware[3] = { 2, 3, 17 };
    bool reportsNewFirmware = false;   // a W9 that took a whole image reports newFirmware after
    uint8_t newFirmware[3] = {};   // its restart out of update mode ("newfw=" in a description)
    bool updateMode = false;
    int restartMs = 500;   // how long a restart into or out of update mode takes
    uint32_t flashMode = 3;
    uint32_t copyEnable = 1;
    uint32_t flashBase = 0;   // flash information word 0: base of the final image area
    uint32_t flashStaging = 0x400000;   // flash information word 3: where an update is staged
    bool defaultProperties = true;
    std::vector<SimProperty> extraProperties;
    Faults faults;

    /** Parses "w9@127.0.0.2:9760,name=Studio,fault=late:800" or "browser@10.0.0.5,model=NQP4,http=8080". */
    static bool parse (const std::string& description, DeviceConfig& config, std::string& error);
};

//==============================================================================
/** One simulated device without its sockets: what it holds and how it answers a frame.
    Not thread-safe; its owner serialises all calls.
*/
class SimulatedDevice
{
public:
    explicit SimulatedDevice (const DeviceConfig& config);

    struct Outcome
    {
        bool hasReply = false;
        SimFrame::Bytes reply {};
        bool restart = false;   // drop every connection and come back after restartMs
        bool restartIntoUpdateMode = false;
    };

    /** Checks one request frame against the command table, records it, and answers it. */
    Outcome handleRequest (const uint8_t* frame);

    /** The 36-byte answer to a discovery request. */
    std::vector<uint8_t> discoveryReply() const;

    //==============================================================================
    const DeviceConfig& getConfig() const { return config; }

    /** The device has come back from a restart into (or out of) its update mode. */
    void restarted (bool intoUpdateMode);
    DeviceConfig::Kind getKind() const { return config.kind; }
    bool isW9() const { return config.kind == DeviceConfig::Kind::w9; }
    const std::string& getModel() const { return model; }
    const std::string& getMac() const { return mac; }
    std::string getName() const;

    Faults faults;
    bool updateMode = false;

    // Parameters (W9)
    bool hasParameter (int number) const { return parameters.count (number) != 0; }
    float getParameter (int number) const;
    void setParameter (int number, float value) { parameters[number] = value; }
    std::string getPresetName (int preset) const;
    void setPresetName (int preset, const std::string& name);   // bytes as they go on the wire, at most 16

    /** Meter blocks held still at these levels (block index to eight levels); others move. */
    std::map<int, std::array<float, 8>> fixedLevels;

    // Properties and configuration (browser devices)
    std::vector<SimProperty> properties;
    std::vector<std::string> configuration;
    bool setPropertyValue (const std::string& name, const std::string& value);
    std::string getPropertyValue (const std::string& name) const;

    // Flash (browser devices): the memory and the four words of command 0x38
    SimFlash flash;
    uint32_t flashInfo[4] {};
    uint32_t flashAddress = 0;

    // Firmware (W9 update mode)
    SimW9Loader w9Loader;

    //==============================================================================
    // What the device has seen
    int violationCount = 0;
    std::deque<std::string> violations;   // the most recent ones
    std::deque<SimFrame::Bytes> receivedFrames;   // the most recent requests
    long long requestCount = 0;
    long long discoveryRequests = 0;   // discovery requests meant for this device

    void addViolation (const std::string& text);
    void clearRecords();

    /** Set false to keep stderr quiet (tests that provoke violations on purpose). */
    bool logViolations = true;

private:
    SimFrame::Bytes reply (const uint8_t* request, const uint8_t* data, size_t dataSize, uint8_t dataLengthByte = 0) const;
    void handleW9 (const uint8_t* frame, Outcome& outcome);
    void handleBrowser (const uint8_t* frame, Outcome& outcome);
    bool handleCommon (const uint8_t* frame, Outcome& outcome);
    void writeParameter (int number, float value);
    void blockLevels (int block, uint8_t* data32) const;
    void receiveConfigurationLine (const std::string& line);
    void handleFirmware (const uint8_t* frame, Outcome& outcome);
    void handleFlash (const uint8_t* frame, Outcome& outcome);

    DeviceConfig config;
    std::string model, mac;
    std::string deviceName;   // W9 name; browser devices use their DeviceName property
    std::string presetNames[8];
    std::map<int, float> parameters;
    std::map<int, std::map<int, float>> presets;
    std::vector<std::string> incomingConfiguration;
    bool receivingConfiguration = false;
    int configurationCursor = 0;
    std::chrono::steady_clock::time_point started;
};
}
