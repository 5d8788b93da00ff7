#include "LoopbackUdp.h"
#include "RegistryOnSimulator.h"
#include "SimAnswerFlood.h"
#include "SimRequestLog.h"
#include "comms/BrowserEthernetDevice.h"
#include "comms/W9EthernetDevice.h"
#include "registry/DeviceTree.h"
#include "view/DeviceDisplay.h"
#include "registry/TreeFiles.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace DeviceIds;

namespace
{
struct LogEntry
{
    juce::String tag, mac, level, ip, name, message;
};

/** The registry and the display that follows it, against simulated devices on loopback. */
struct SupervisionTest : public zvktest::RegistryOnSimulator<0x00>
{
    std::unique_ptr<DeviceDisplay> deviceDisplay;

    void registryMade() override { deviceDisplay = std::make_unique<DeviceDisplay> (*tree, dialogs); }

    void closeRegistry() override
    {
        deviceDisplay.reset();
        tree.reset();
    }

    bool waitOnline (std::initializer_list<int> hosts, int timeoutMs = 10000)
    {
        return zvktest::pumpUntil ([&] {
            for (auto h : hosts)
                if (! isOnline (h))
                    return false;

            return true;
        },
                                   timeoutMs);
    }

    /** Makes the next discovery tick send the request again, so every device answers. */
    void rediscover() { tree->getDiscovery()->resetRequest(); }

    /** The event log's text once every entry made so far has reached the file. */
    juce::String logText() const
    {
        tree->getEventLog().waitUntilWritten();
        return tree->getEventLog().getFile().loadFileAsString();
    }

    std::vector<LogEntry> logEntries() const
    {
        std::vector<LogEntry> entries;
        tree->getEventLog().waitUntilWritten();
        const auto file = tree->getEventLog().getFile();

        if (file.getSize() == 0)
            return entries;

        auto root = juce::parseXML (file);
        EXPECT_NE (root, nullptr) << file.loadFileAsString();

        if (root == nullptr)
            return entries;

        EXPECT_EQ (root->getTagName(), "W9Log");

        for (auto* device : root->getChildIterator())
            for (auto* log : device->getChildIterator())
                entries.push_back ({ device->getTagName(), device->getStringAttribute ("MacAddress"),
                                     log->getStringAttribute ("Level"), log->getStringAttribute ("IP"),
                                     log->getStringAttribute ("Name"), log->getStringAttribute ("Msg") });

        return entries;
    }

    int count (const juce::String& macText, const juce::String& message) const
    {
        int n = 0;

        for (auto& e : logEntries())
            if (e.mac == macText && e.message == message)
                ++n;

        return n;
    }

    juce::String nodeText (int host) const
    {
        auto xml = node (host).createXml();
        return xml != nullptr ? xml->toString() : juce::String();
    }
};
}

//==============================================================================
TEST_F (SupervisionTest, ModelCodePLV2TakesTheW9PathAndAnyOtherTheBrowserPath)
{
    addDevice ("w9", 11, "name=Studio A");
    addDevice ("browser", 12, "name=Rack Left");
    addDevice ("browser", 13, "model=PLV1,name=Rack Right");
    start();

    ASSERT_TRUE (waitOnline ({ 11, 12, 13 }));

    EXPECT_NE (dynamic_cast<W9EthernetDevice*> (tree->getDevice (mac (11))), nullptr);
    EXPECT_NE (dynamic_cast<BrowserEthernetDevice*> (tree->getDevice (mac (12))), nullptr);
    EXPECT_NE (dynamic_cast<BrowserEthernetDevice*> (tree->getDevice (mac (13))), nullptr);

    EXPECT_EQ (node (11).getType(), W9);
    EXPECT_EQ (node (12).getType(), Browser);
    EXPECT_EQ (node (13).getType(), Browser);
    EXPECT_EQ (node (11)[IPAddress].toString(), juce::String (address (11)));
    EXPECT_EQ (node (11)[DeviceName].toString(), "Studio A");

    // Each arrival is logged once, at level 1, in an element of its own kind.
    const auto entries = logEntries();
    ASSERT_EQ (entries.size(), 3u);

    for (auto& e : entries)
    {
        const int host = e.mac.getLastCharacters (2).getHexValue32();
        EXPECT_EQ (e.message, "Came online") << e.mac;
        EXPECT_EQ (e.level, "1") << e.mac;
        EXPECT_EQ (e.ip, juce::String (address (host))) << e.mac;
        EXPECT_EQ (e.tag, host == 11 ? "W9" : "Browser") << e.mac;
    }

    EXPECT_EQ (entries[0].mac == mac (11) ? entries[0].name : entries[1].mac == mac (11) ? entries[1].name
                                                                                         : entries[2].name,
               "Studio A");

    // Filed at once: the known-device file holds them, online, well before the 500 ms a
    // change waits to be saved (the writing itself is the saver thread's).
    std::unique_ptr<juce::XmlElement> stored;
    ASSERT_TRUE (zvktest::pumpUntil ([&] {
        stored = juce::parseXML (config.programFolder().getChildFile ("ZVKRemote.xml"));
        return stored != nullptr && stored->getNumChildElements() == 3;
    },
                                     300));

    for (auto* e : stored->getChildIterator())
        EXPECT_EQ (e->getStringAttribute ("Online_RO"), "1") << e->getStringAttribute ("MacAddress");
}

TEST_F (SupervisionTest, SenderThatRefusesTcpLeavesNoNodeAndNoLogEntry)
{
    addDevice ("w9", 11, "fault=refuse");
    addDevice ("browser", 12);   // answers normally: once it is in, both answers were handled
    start();

    ASSERT_TRUE (waitOnline ({ 12 }));
    zvktest::pumpFor (600);

    EXPECT_FALSE (node (11).isValid());
    EXPECT_EQ (tree->getDevice (mac (11)), nullptr);
    EXPECT_EQ (tree->getRegistryTree().getNumChildren(), 1);

    const auto entries = logEntries();
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_EQ (entries[0].mac, mac (12));
}

TEST_F (SupervisionTest, ConnectedW9AnsweringAgainChangesNothing)
{
    addDevice ("w9", 11);
    start();
    ASSERT_TRUE (waitOnline ({ 11 }));
    zvktest::pumpFor (600);

    const auto* device = tree->getDevice (mac (11));
    const auto logBefore = logText();
    const auto nodeBefore = nodeText (11);
    const auto savesBefore = tree->getNumSaves();
    const auto connectionsBefore = simulator->getAcceptedConnections (0);

    rediscover();
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return simulator->getAcceptedConnections (0) > connectionsBefore; }, 3000));
    zvktest::pumpFor (1000);

    EXPECT_EQ (simulator->getAcceptedConnections (0), connectionsBefore + 1);   // the model probe, nothing more
    EXPECT_EQ (tree->getDevice (mac (11)), device);
    EXPECT_EQ (logText(), logBefore);
    EXPECT_EQ (nodeText (11), nodeBefore);
    EXPECT_EQ (tree->getNumSaves(), savesBefore);
}

TEST_F (SupervisionTest, KnownBrowserDeviceAnsweringAgainIsLoggedAgainAndRefreshed)
{
    addDevice ("browser", 12, "location=Rack 1");
    start();
    ASSERT_TRUE (waitOnline ({ 12 }));

    const auto* device = tree->getDevice (mac (12));
    EXPECT_EQ (node (12)["Location"].toString(), "Rack 1");
    command ("property 0 Location Studio 4");

    rediscover();
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return count (mac (12), "Came online") == 2; }, 5000));

    EXPECT_EQ (tree->getDevice (mac (12)), device);
    EXPECT_EQ (node (12)["Location"].toString(), "Studio 4");
    EXPECT_TRUE (isOnline (12));
    EXPECT_EQ (tree->getRegistryTree().getNumChildren(), 1);
}

TEST_F (SupervisionTest, DeviceThatChangesItsAddressKeepsItsNode)
{
    addDevice ("w9", 11, "name=Moved");
    start();
    ASSERT_TRUE (waitOnline ({ 11 }));
    const auto* before = tree->getDevice (mac (11));

    // The device leaves and comes back at another address with the same MAC.
    simulator->stop();
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return ! isOnline (11); }, 3000));

    newSimulator();
    addDevice ("w9", 21, "name=Moved", 11);
    start();
    rediscover();

    ASSERT_TRUE (zvktest::pumpUntil ([&] { return isOnline (11) && node (11)[IPAddress].toString() == juce::String (address (21)); },
                                     10000))
        << tree->getRegistryTree().toXmlString() << logText()
        << simulator->command ("list");

    EXPECT_EQ (tree->getRegistryTree().getNumChildren(), 1);
    auto* after = tree->getDevice (mac (11));
    ASSERT_NE (after, nullptr);
    EXPECT_NE (after, before);
    EXPECT_EQ (after->getIPAddress(), juce::String (address (21)));

    // Online at the old address, offline there, online at the new one.
    const auto entries = logEntries();
    ASSERT_EQ (entries.size(), 3u);
    EXPECT_EQ (entries[0].ip, juce::String (address (11)));
    EXPECT_EQ (entries[1].message, "Went offline");
    EXPECT_EQ (entries[1].ip, juce::String (address (11)));
    EXPECT_EQ (entries[2].ip, juce::String (address (21)));
    EXPECT_EQ (entries[2].mac, mac (11));
}

TEST_F (SupervisionTest, DeviceThatStopsAnsweringIsOfflineWithinOneTickAndComesBackByItself)
{
    for (const std::string kind : { "w9", "browser" })
    {
        SCOPED_TRACE (kind);
        deviceDisplay.reset();
        tree.reset();
        simulator.reset();
        tcpPort = udpPort = 0;
        config.programFolder().deleteRecursively();

        addDevice (kind, 11);
        addDevice ("w9", 12);
        start();
        ASSERT_TRUE (waitOnline ({ 11, 12 }));

        command ("fault 0 refuse");
        const auto stopped = juce::Time::getMillisecondCounter();
        auto display = deviceDisplay->findDisplayNode (mac (11));
        ASSERT_TRUE (zvktest::pumpUntil ([&] { return ! (bool) display[Online_RO]; }, 1000));
        EXPECT_LE (juce::Time::getMillisecondCounter() - stopped, 1000u);

        EXPECT_FALSE ((bool) node (11)[Online_RO]);   // mirrored into the registry
        EXPECT_NE (tree->getDevice (mac (11)), nullptr);   // the object is kept
        EXPECT_TRUE (isOnline (12));

        // Saved within the debounce.
        ASSERT_TRUE (zvktest::pumpUntil ([&] {
            auto stored = juce::parseXML (config.programFolder().getChildFile ("ZVKRemote.xml"));
            auto* e = stored != nullptr ? stored->getChildByAttribute ("MacAddress", mac (11)) : nullptr;
            return e != nullptr && e->getStringAttribute ("Online_RO") == "0";
        },
                                         2000));

        // Answering again is enough: the registry tries the stored address by itself, without
        // any discovery request, and files the device through the normal path.
        command ("fault 0 none");
        ASSERT_TRUE (zvktest::pumpUntil ([&] { return isOnline (11); }, 10000));
        EXPECT_EQ (count (mac (11), "Came online"), 2);
        zvktest::pumpFor (1100);
        EXPECT_TRUE (isOnline (11));

        EXPECT_EQ (simulator->getViolationCount(), 0);
    }
}

TEST_F (SupervisionTest, ADeviceKnownFromTheFileIsTriedAtItsStoredAddressAfterARestart)
{
    addDevice ("browser", 12, "name=Other Subnet");
    start();
    ASSERT_TRUE (waitOnline ({ 12 }));
    closeRegistry();

    // Started again with broadcast off, as on a network where the device cannot hear it: only
    // the background reconnect of the stored node can find it.
    DeviceTree::Options o;
    o.devicePort = tcpPort;
    o.discoveryPort = udpPort;
    o.broadcastAddress = address (50);
    o.settings.doUdpBroadcast = false;
    tree = std::make_unique<DeviceTree> (dialogs, o);
    registryMade();

    ASSERT_TRUE (node (12).isValid());
    EXPECT_FALSE (isOnline (12));
    EXPECT_TRUE (zvktest::pumpUntil ([&] { return isOnline (12); }, 8000));
    EXPECT_EQ (count (mac (12), "Came online"), 2);
}

TEST_F (SupervisionTest, DeviceThatFallsSilentIsLoggedOfflineOnceAndOnlineAgainWhenItReturns)
{
    // A device that refuses its connection and one that keeps it but stops answering.
    for (const std::string fault : { "refuse", "silent" })
    {
        SCOPED_TRACE (fault);
        deviceDisplay.reset();
        tree.reset();
        simulator.reset();
        tcpPort = udpPort = 0;
        config.programFolder().deleteRecursively();

        addDevice ("w9", 11);
        addDevice ("browser", 12);
        start();
        ASSERT_TRUE (waitOnline ({ 11, 12 }));

        command ("fault 0 " + fault);
        ASSERT_TRUE (zvktest::pumpUntil ([&] { return ! isOnline (11); }, 5000));

        // Several more rounds of polls that go unanswered.
        zvktest::pumpFor (1600);
        EXPECT_FALSE (isOnline (11));

        command ("fault 0 none");
        ASSERT_TRUE (zvktest::pumpUntil ([&] { return isOnline (11); }, 30000));
        zvktest::pumpFor (600);

        std::vector<juce::String> seen;

        for (auto& e : logEntries())
        {
            if (e.mac != mac (11))
                continue;

            seen.push_back (e.message);

            if (e.message == "Went offline")
            {
                EXPECT_EQ (e.level, "2");
            }
        }

        EXPECT_EQ (seen, (std::vector<juce::String> { "Came online", "Went offline", "Came online" }));
        EXPECT_EQ (count (mac (12), "Went offline"), 0);
        EXPECT_TRUE (isOnline (12));
    }
}

TEST_F (SupervisionTest, AlarmsAreLoggedOncePerChangeWithTheirLevels)
{
    addDevice ("w9", 11, "name=Alarm Box");
    start();
    ASSERT_TRUE (waitOnline ({ 11 }));
    zvktest::pumpFor (1100);   // first polls: everything on and locked, nothing to report

    ASSERT_EQ (logEntries().size(), 1u);
    const auto nodeBefore = nodeText (11);
    const auto savesBefore = tree->getNumSaves();

    // clang-format off
    struct Case { const char* alarm; const char* message; const char* level; };
    const Case cases[] = {
        { "psu2 off",  "PSU 2 Fault",              "2" },
        { "psu2 on",   "PSU 2 On",                 "1" },
        { "psu1 off",  "PSU 1 Fault",              "2" },
        { "psu1 on",   "PSU 1 On",                 "1" },
        { "vref off",  "Video Reference Unlocked", "2" },
        { "vref on",   "Video Reference Locked",   "1" },
        { "sync1 off", "Audio Sync Unlocked",      "2" },
        { "sync1 on",  "Audio Sync Locked",        "1" },
    };
    // clang-format on

    size_t expected = 1;

    for (const auto& c : cases)
    {
        command (std::string ("alarm 0 ") + c.alarm);
        ++expected;

        ASSERT_TRUE (zvktest::pumpUntil ([&] { return logEntries().size() >= expected; }, 2000)) << c.alarm;
        zvktest::pumpFor (600);   // a further poll must not report it again

        const auto entries = logEntries();
        ASSERT_EQ (entries.size(), expected) << c.alarm;
        EXPECT_EQ (entries.back().message, c.message);
        EXPECT_EQ (entries.back().level, c.level) << c.message;
        EXPECT_EQ (entries.back().tag, "W9");
        EXPECT_EQ (entries.back().mac, mac (11));
        EXPECT_EQ (entries.back().name, "Alarm Box");
    }

    // Alarms touch only the log.
    EXPECT_EQ (nodeText (11), nodeBefore);
    EXPECT_EQ (tree->getNumSaves(), savesBefore);
}

TEST_F (SupervisionTest, ActiveAlarmsShowOnTheRowWhileTheyLastAndAreNeverStored)
{
    addDevice ("w9", 12, "name=Alarm Row");
    start();
    ASSERT_TRUE (waitOnline ({ 12 }));
    zvktest::pumpFor (1100);

    auto row = [&] { return deviceDisplay->findDisplayNode (mac (12)); };
    auto alarms = [&] { return row()[DeviceAlarms_RO].toString(); };

    EXPECT_FALSE (row().hasProperty (DeviceAlarms_RO));
    tree->saveDevices();
    const auto fileBefore = TreeFiles::fileFor (DeviceTree::knownDeviceFile).loadFileAsString();
    const auto nodeBefore = nodeText (12);
    const auto savesBefore = tree->getNumSaves();

    command ("alarm 0 psu1 off");
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return alarms() == "PSU 1 Fault"; }, 2000)) << alarms();

    command ("alarm 0 vref off");
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return alarms() == "PSU 1 Fault, Video Reference Unlocked"; }, 2000)) << alarms();

    // Never in the registry tree, never a reason to write the file.
    zvktest::pumpFor (700);
    EXPECT_EQ (nodeText (12), nodeBefore);
    EXPECT_EQ (tree->getNumSaves(), savesBefore);
    tree->saveDevices();
    EXPECT_EQ (TreeFiles::fileFor (DeviceTree::knownDeviceFile).loadFileAsString(), fileBefore);

    // A rebuild of the display tree (a regrouping) keeps what the device reports now.
    deviceDisplay->rebuildDisplayTree();
    EXPECT_EQ (alarms(), "PSU 1 Fault, Video Reference Unlocked");

    command ("alarm 0 psu1 on");
    command ("alarm 0 vref on");
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return ! row().hasProperty (DeviceAlarms_RO); }, 2000)) << alarms();
}

TEST_F (SupervisionTest, AnAlarmMetByAnotherThreadsPollIsLoggedOnceEvenWhenTheObjectIsReplaced)
{
    // clang-format off
    struct Case { const char* what; bool replaced; };
    const Case cases[] = {
        { "object kept",     false },
        { "object replaced", true  },   // the W9 answered from a new address meanwhile
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        deviceDisplay.reset();
        tree.reset();
        simulator.reset();
        tcpPort = udpPort = 0;

        addDevice ("w9", 13, "name=Alarm Page,fault=udp-silent");
        addDevice ("w9", 23, "name=Alarm Page,fault=udp-silent", 13);   // the same W9 at its new address
        start();
        tree->handleAnswer (juce::String (address (13)), mac (13));
        ASSERT_TRUE (waitOnline ({ 13 }));
        zvktest::pumpFor (1100);   // first polls: everything on and locked, nothing to report
        ASSERT_TRUE (zvktest::pumpUntil ([&] { return tree->getWorkers().getNumOutstanding() == 0; }, 5000));

        // The day's log holds the earlier cases too.
        const auto earlier = logEntries().size();
        const auto alarms = [&] (const juce::String& message) {
            std::vector<LogEntry> found;
            const auto entries = logEntries();

            for (size_t i = earlier; i < entries.size(); ++i)
                if (entries[i].message == message)
                    found.push_back (entries[i]);

            return found;
        };

        // The Status page polls the W9 on a thread of its own, outside the registry's rounds,
        // and meets a supply fault that is over before the registry's own polls could see it.
        auto page = tree->getSharedDevice (mac (13));
        ASSERT_NE (page, nullptr);
        command ("alarm 0 psu2 off");
        std::thread ([page] {
            const auto lock = page->lockExchanges();
            page->pollStatus();
        }).join();
        command ("alarm 0 psu2 on");

        if (c.replaced)
        {
            ASSERT_TRUE (tree->connectW9Device (juce::String (address (23)), mac (13)));
            ASSERT_NE (tree->getDevice (mac (13)), page.get());
        }

        zvktest::pumpFor (1200);   // two rounds of the registry's polls

        const auto faults = alarms ("PSU 2 Fault");
        ASSERT_EQ (faults.size(), 1u) << logText();
        EXPECT_EQ (faults[0].level, "2");
        EXPECT_EQ (faults[0].tag, "W9");
        EXPECT_EQ (faults[0].mac, mac (13));
        EXPECT_EQ (faults[0].ip, juce::String (address (13)));
        EXPECT_EQ (faults[0].name, "Alarm Page");

        // Only the object that met the fault can see it end.
        EXPECT_EQ (alarms ("PSU 2 On").size(), c.replaced ? 0u : 1u) << logText();
    }
}

TEST_F (SupervisionTest, DatagramsUnder36BytesAreIgnoredAndAnyMacTextIsHarmless)
{
    // clang-format off
    struct Case { int length; bool garbleMac; bool found; };
    const Case cases[] = {
        { 35, false, false },
        { 36, false, true },
        { 36, true,  true },    // the device files itself under the MAC text it reports
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.length << (c.garbleMac ? " garbled" : ""));
        deviceDisplay.reset();
        tree.reset();
        simulator.reset();
        tcpPort = udpPort = 0;

        addDevice ("w9", 12, "fault=udp-silent");
        start();
        zvktest::pumpFor (400);   // the request went out; the device keeps quiet

        const auto before = simulator->getAcceptedConnections (0);
        auto datagram = zvktest::LoopbackUdp::discoveryReply (mac (12).toStdString());

        if (c.garbleMac)
            for (size_t i = 17; i < 34; ++i)
                datagram[i] = (char) (0x80 + i);

        datagram.resize ((size_t) c.length, 'x');

        zvktest::LoopbackUdp device (address (12));
        ASSERT_TRUE (device.bound);
        ASSERT_TRUE (device.send (datagram, udpPort));

        if (c.found)
        {
            EXPECT_TRUE (waitOnline ({ 12 }, 5000));
        }
        else
        {
            zvktest::pumpFor (800);
            EXPECT_EQ (simulator->getAcceptedConnections (0), before);
            EXPECT_FALSE (node (12).isValid());
        }
    }
}

TEST_F (SupervisionTest, NewDeviceThatCannotConnectIsLoggedAndForgotten)
{
    addDevice ("w9", 11, "fault=udp-silent");
    start();

    for (const bool w9 : { true, false })
    {
        const auto ip = juce::String (address (31));   // nothing listens there
        EXPECT_FALSE (w9 ? tree->connectW9Device (ip, mac (31)) : tree->connectBrowserDevice (ip, mac (31)));

        const auto entries = logEntries();
        ASSERT_FALSE (entries.empty());
        const auto& e = entries.back();
        EXPECT_EQ (e.tag, w9 ? "W9" : "Browser");
        EXPECT_EQ (e.mac, "00-00-00-00-00-00");
        EXPECT_EQ (e.ip, "---.---.---.---");
        EXPECT_EQ (e.name, "IP ---.---.---.---");
        EXPECT_EQ (e.message, "Failed to connect");
        EXPECT_EQ (e.level, "2");
    }

    EXPECT_EQ (logEntries().size(), 2u);
    EXPECT_EQ (tree->getRegistryTree().getNumChildren(), 0);
    EXPECT_EQ (tree->getDevice (mac (31)), nullptr);
    EXPECT_EQ (tree->getDevice ("00-00-00-00-00-00"), nullptr);
}

TEST_F (SupervisionTest, W9MetFirstInUpdateModeIsFiledUnderTheBlankAddresses)
{
    addDevice ("w9", 11, "update=1");
    start();

    ASSERT_TRUE (zvktest::pumpUntil ([&] { return tree->findDeviceNode ("00-00-00-00-00-00").isValid(); }, 10000));

    auto n = tree->findDeviceNode ("00-00-00-00-00-00");
    EXPECT_EQ (n[IPAddress].toString(), "---.---.---.---");
    EXPECT_TRUE ((bool) n[DeviceInUpdateMode_RO]);
    EXPECT_EQ (count ("00-00-00-00-00-00", "Came online in update mode"), 1);

    for (auto& e : logEntries())
        EXPECT_EQ (e.level, "2");
}

TEST_F (SupervisionTest, ProgramOnlyPropertiesReportedByADeviceAreIgnored)
{
    // What the device reports, and what the node must hold afterwards (null: no such property).
    // clang-format off
    struct Case { const char* name; const char* reported; const char* expected; };
    const Case cases[] = {
        { "DeviceOpen_RO",         "1",       "0" },
        { "NodeSelected_RO",       "1",       nullptr },
        { "WindowPosition_RO",     "0 0 0 0", "30 30 750 500" },
        { "DeviceWantsUpdate_RO",  "1",       nullptr },
        { "Online_RO",             "0",       "1" },
        { "DeviceInUpdateMode_RO", "1",       "0" },
        { "Anything_RO",           "x",       nullptr },
    };
    // clang-format on

    std::string options = "location=Rack 1";

    for (size_t i = 0; i < std::size (cases); ++i)
        options += std::string (i % 2 == 0 ? ",prop=" : ",roprop=") + cases[i].name + "=" + cases[i].reported;

    addDevice ("browser", 12, options);
    start();
    ASSERT_TRUE (waitOnline ({ 12 }));
    zvktest::pumpFor (700);   // the display rebuild and the save that follows it

    const auto n = node (12);
    EXPECT_EQ (n["Location"].toString(), "Rack 1");

    auto stored = juce::parseXML (config.programFolder().getChildFile ("ZVKRemote.xml"));
    ASSERT_NE (stored, nullptr);
    auto* storedDevice = stored->getChildElement (0);
    ASSERT_NE (storedDevice, nullptr);

    for (const auto& c : cases)
    {
        const juce::Identifier name (c.name);

        if (c.expected == nullptr)
        {
            EXPECT_FALSE (n.hasProperty (name)) << c.name;
            EXPECT_FALSE (storedDevice->hasAttribute (c.name)) << c.name;
        }
        else
        {
            EXPECT_EQ (n[name].toString(), c.expected) << c.name;
        }

        EXPECT_FALSE (DeviceTree::editableProperties().contains (name)) << c.name;
    }
}

TEST_F (SupervisionTest, NewDeviceWhoseInformationReadFailsIsAFailedConnectionAndFiledNowhere)
{
    // A W9 met in update mode is filed under the blank MAC text; nothing else may take its key.
    // It is offered a firmware update at once: the question stays open, so it stays in its
    // update mode for the whole test.
    dialogs.leaveUnscriptedQuestionsOpen = true;
    addDevice ("w9", 15, "update=1");

    // clang-format off
    struct Case { const char* kind; int host; const char* fault; };
    const Case cases[] = {
        { "w9",      11, "fault=close-after:2" },     // status and name, then the network reads fail
        { "browser", 12, "fault=close-after:2" },
        { "browser", 13, "fault=close-after:6" },     // the details are read; the property list is not
    };
    // clang-format on

    for (const auto& c : cases)
        addDevice (c.kind, c.host, c.fault);

    start();

    const auto failures = [&] {
        int n = 0;

        for (auto& e : logEntries())
            n += e.message == "Failed to connect" ? 1 : 0;

        return n;
    };

    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));

        if (round == 2)
            rediscover();

        ASSERT_TRUE (zvktest::pumpUntil ([&] { return failures() >= 3 * round && count ("00-00-00-00-00-00", "Came online in update mode") >= round; },
                                         10000))
            << logText();
        zvktest::pumpFor (300);

        EXPECT_EQ (failures(), 3 * round);
        EXPECT_EQ (tree->getRegistryTree().getNumChildren(), 1) << tree->getRegistryTree().toXmlString();

        auto* blank = tree->getDevice ("00-00-00-00-00-00");
        ASSERT_NE (blank, nullptr);
        EXPECT_EQ (blank->getIPAddress(), "---.---.---.---");
        EXPECT_TRUE (blank->isInUpdateMode);
        EXPECT_EQ (blank->getTypeName(), "W9");

        for (const auto& c : cases)
        {
            EXPECT_EQ (tree->getDevice (mac (c.host)), nullptr) << c.kind << " " << c.host;
            EXPECT_FALSE (node (c.host).isValid()) << c.kind << " " << c.host;
        }

        for (auto& e : logEntries())
        {
            EXPECT_NE (e.message, "Came online") << e.mac;

            if (e.message == "Failed to connect")
            {
                EXPECT_EQ (e.level, "2");
            }
        }

        for (const auto& device : tree->getRegistryTree())
            EXPECT_TRUE (device.hasProperty (MacAddress)) << device.toXmlString();
    }
}

//==============================================================================
TEST_F (SupervisionTest, AThousandAnswersToOneRequestAreAllFiled)
{
    // Addresses of their own, beside the fixture's: four blocks of 250.
    const auto pid = (int) ::getpid();
    const auto plantAddress = [pid] (int n) {
        return "127." + std::to_string (20 + pid % 200) + "." + std::to_string (251 + n / 250) + "." + std::to_string (1 + n % 250);
    };

    constexpr int numDevices = 1000;
    newSimulator();

    for (int n = 0; n < numDevices; ++n)
    {
        auto spec = "browser@" + plantAddress (n) + ":" + std::to_string (tcpPort) + ",mac=" + juce::String::formatted ("02-5A-56-4C-%02X-%02X", n / 256, n % 256).toStdString() + ",http=none";
        devsim::DeviceConfig deviceConfig;
        std::string error;
        ASSERT_TRUE (devsim::DeviceConfig::parse (spec, deviceConfig, error)) << error;
        ASSERT_GE (simulator->addDevice (deviceConfig, &error), 0) << error;

        if (tcpPort == 0)
            tcpPort = simulator->getTcpPort (0);
    }

    start();

    const auto online = [this] {
        int n = 0;

        for (const auto& node : tree->getRegistryTree())
            n += (bool) node[Online_RO] ? 1 : 0;

        return n;
    };

    // Counting a thousand nodes at every turn of the loop would cost the registry more time
    // than it needs itself (many times over under ThreadSanitizer): they are counted every
    // 100 ms.
    auto lastCount = juce::Time::getMillisecondCounter();
    zvktest::pumpUntil ([&] {
        const auto now = juce::Time::getMillisecondCounter();

        if (now - lastCount < 100)
            return false;

        lastCount = now;
        return online() == numDevices;
    },
                        120000);

    ASSERT_EQ (online(), numDevices);
    EXPECT_EQ (tree->getRegistryTree().getNumChildren(), numDevices);

    // One request, one answer each: every device was probed once and connected once.
    for (int n = 0; n < numDevices; n += 97)
        EXPECT_EQ (simulator->getAcceptedConnections (n), 2) << n;
}

TEST_F (SupervisionTest, ADeviceAnsweringLateDoesNotDelayAnotherDevicesPolls)
{
    addDevice ("w9", 11);
    addDevice ("browser", 12);
    start();
    ASSERT_TRUE (waitOnline ({ 11, 12 }));

    // Every reply of the W9 now comes just inside the receive timeout: one poll of it takes
    // seven times that.
    command ("fault 0 late:900");
    zvktest::pumpFor (600);

    const auto polls = [this] {
        int n = 0;

        simulator->withDevice (1, [&n] (devsim::SimulatedDevice& d) {
            for (const auto& e : devsim::SimRequestLog::entries (d))
                n += e == "read status" ? 1 : 0;
        });

        return n;
    };

    const auto before = polls();
    const auto start = juce::Time::getMillisecondCounter();
    zvktest::pumpFor (3000);
    const auto elapsed = (int) (juce::Time::getMillisecondCounter() - start);

    // The browser device is still asked at the poll rate (one every 500 ms).
    EXPECT_GE (polls() - before, elapsed / 500 - 2) << elapsed << " ms";
    EXPECT_TRUE (isOnline (12));
    command ("fault 0 none");
}

TEST_F (SupervisionTest, DeviceSilencedThenOffTheNetworkComesBackByItselfAndIsLogged)
{
    addDevice ("browser", 12, "name=Returning");
    start();
    ASSERT_TRUE (waitOnline ({ 12 }));

    command ("fault 0 silent");
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return ! isOnline (12); }, 5000));

    // Off the network: nothing answers and no connection completes, so an attempt waits for
    // its connect limit.
    command ("fault 0 vanished");
    zvktest::pumpFor (3000);
    EXPECT_FALSE (isOnline (12));

    command ("fault 0 none");
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return isOnline (12); }, 30000));

    // Came online, went offline once, came online again.
    const auto entries = logEntries();
    ASSERT_EQ (entries.size(), 3u);
    EXPECT_EQ (entries[1].message, "Went offline");
    EXPECT_EQ (entries[1].level, "2");
    EXPECT_EQ (entries[2].message, "Came online");
    EXPECT_EQ (entries[2].mac, mac (12));
    EXPECT_EQ (entries[2].ip, juce::String (address (12)));
    EXPECT_EQ (entries[2].name, "Returning");
    EXPECT_EQ (tree->getRegistryTree().getNumChildren(), 1);
}

TEST_F (SupervisionTest, DeviceAtAStoredAddressIsFiledUnderTheMacItAnswersWith)
{
    addDevice ("browser", 12);
    start();
    ASSERT_TRUE (waitOnline ({ 12 }));
    auto* before = tree->getDevice (mac (12));

    // Another device takes the address while the first is away.
    simulator->stop();
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return ! isOnline (12); }, 3000));

    newSimulator();
    addDevice ("browser", 12, "name=Newcomer,fault=udp-silent", 40);
    start();

    ASSERT_TRUE (zvktest::pumpUntil ([&] { return isOnline (40); }, 15000)) << tree->getRegistryTree().toXmlString();
    EXPECT_EQ (node (40)[IPAddress].toString(), juce::String (address (12)));
    EXPECT_EQ (count (mac (40), "Came online"), 1);
    EXPECT_EQ (count (mac (12), "Came online"), 1);

    // The first device keeps its own node and object, offline, and is not taken for the other.
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return ! isOnline (12); }, 3000));
    EXPECT_EQ (tree->getDevice (mac (12)), before);
    EXPECT_NE (tree->getDevice (mac (40)), nullptr);
    EXPECT_NE (tree->getDevice (mac (40)), before);

    // Its further attempts meet the other device, which is online already: nothing is logged.
    zvktest::pumpFor (2500);
    EXPECT_EQ (count (mac (40), "Came online"), 1);
    EXPECT_EQ (tree->getRegistryTree().getNumChildren(), 2);
}

TEST_F (SupervisionTest, AFloodOfAnswersFromNewDevicesLeavesSupervisionItsPace)
{
    addDevice ("browser", 11, "name=Falls Silent,fault=udp-silent");
    addDevice ("browser", 12, "name=Keeps Answering,fault=udp-silent");

    // Forty hosts that accept every connection and never answer, more than the workers that
    // may ask new devices who they are at once.
    constexpr int numFloodHosts = 40;
    devsim::AnswerFlood::Options flood;
    flood.sources.clear();

    for (int h = 0; h < numFloodHosts; ++h)
    {
        addDevice ("browser", 100 + h, "fault=silent,fault=udp-silent");
        flood.sources.push_back (address (100 + h));
    }

    start();
    tree->handleAnswer (juce::String (address (11)), mac (11));
    tree->handleAnswer (juce::String (address (12)), mac (12));
    ASSERT_TRUE (waitOnline ({ 11, 12 }));

    const auto pollsOf12 = [this] {
        int n = 0;

        simulator->withDevice (1, [&n] (devsim::SimulatedDevice& d) {
            for (const auto& e : devsim::SimRequestLog::entries (d))
                n += e == "read status" ? 1 : 0;
        });

        return n;
    };

    // Five thousand answers a second, each from a device never heard of, for at most 12 s.
    flood.target = "127.0.0.1";   // where the registry's discovery socket listens
    flood.targetPort = tree->getDiscovery()->getPort();
    flood.answersPerSecond = 5000;
    flood.maxSeconds = 12.0;
    devsim::AnswerFlood answers (flood);
    std::string error;
    testing::internal::CaptureStderr();
    ASSERT_TRUE (answers.start (&error)) << error;

    // What the flood holds, looked at on every turn of the loop.
    int mostProbesRunning = 0, mostInHand = 0;
    const auto pumpWatching = [&] (const std::function<bool()>& until, int timeoutMs) {
        return zvktest::pumpUntil ([&] {
            mostProbesRunning = std::max (mostProbesRunning, tree->getWorkers().getNumDiscoveryRunning());
            mostInHand = std::max (mostInHand, tree->getDiscoveryProbes().getNumInHand());
            return until != nullptr && until();
        },
                                   timeoutMs);
    };

    pumpWatching ({}, 1500);
    const auto pollsBefore = pollsOf12();

    // A device that falls silent during the flood is seen offline, and the other one is still
    // polled, while the flood goes on.
    command ("fault 0 silent");
    const auto wentOffline = pumpWatching ([&] { return ! isOnline (11); }, 8000);
    const auto floodStillRunning = answers.isRunning();
    const auto pollsDuring = pollsOf12() - pollsBefore;
    answers.stop();
    const auto said = testing::internal::GetCapturedStderr();

    EXPECT_TRUE (floodStillRunning);
    EXPECT_TRUE (wentOffline) << answers.getNumSent() << " answers sent";
    EXPECT_GE (pollsDuring, 2);
    EXPECT_TRUE (isOnline (12));

    // One answer per flooding host was in hand at a time, and no more probes ran than the
    // discovery lane allows; the rest was dropped, which was said once.
    EXPECT_EQ (mostProbesRunning, DeviceWorkers::defaultMaxDiscoveryRunning);
    EXPECT_LE (mostInHand, numFloodHosts);
    EXPECT_GT (tree->getDiscoveryProbes().getNumDropped(), 1000);
    const auto notes = logEntries();
    int dropNotes = 0;

    for (const auto& e : notes)
        dropNotes += e.message.startsWith ("Discovery answers dropped") ? 1 : 0;

    const juce::String saidText (said);
    EXPECT_EQ (dropNotes, 1) << logText();
    EXPECT_TRUE (saidText.contains ("Discovery answers dropped")) << said;
    EXPECT_EQ (saidText.indexOf ("Discovery answers dropped"), saidText.lastIndexOf ("Discovery answers dropped")) << said;

    // Nothing of the flood was filed.
    EXPECT_EQ (tree->getRegistryTree().getNumChildren(), 2);
    command ("fault 0 none");
}

TEST_F (SupervisionTest, QuittingWhileFiftyConnectsHangTakesUnderTwoSeconds)
{
    addDevice ("browser", 12);
    start();
    ASSERT_TRUE (waitOnline ({ 12 }));

    // A host whose connects never complete: a listener with a full queue drops every SYN.
    const auto hangAddress = address (60);
    const int listener = ::socket (AF_INET, SOCK_STREAM, 0);
    ASSERT_GE (listener, 0);
    sockaddr_in at {};
    at.sin_family = AF_INET;
    ::inet_pton (AF_INET, hangAddress.c_str(), &at.sin_addr);
    ASSERT_EQ (::bind (listener, reinterpret_cast<sockaddr*> (&at), sizeof (at)), 0);
    ASSERT_EQ (::listen (listener, 0), 0);
    socklen_t length = sizeof (at);
    ::getsockname (listener, reinterpret_cast<sockaddr*> (&at), &length);

    std::vector<int> fillers;

    for (int i = 0; i < 3; ++i)
    {
        const int fd = ::socket (AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect (fd, reinterpret_cast<sockaddr*> (&at), sizeof (at));
        fillers.push_back (fd);
    }

    ::usleep (100 * 1000);

    // The hanging host listens on another port than the devices': give the tree that port.
    deviceDisplay.reset();
    tree.reset();
    DeviceTree::Options o;
    o.devicePort = ntohs (at.sin_port);
    o.discoveryPort = 0;
    o.broadcastAddress = "127.0.0.250";
    tree = std::make_unique<DeviceTree> (dialogs, o);
    deviceDisplay = std::make_unique<DeviceDisplay> (*tree, dialogs);
    ASSERT_TRUE (node (12).isValid());

    for (int i = 0; i < 50; ++i)
        tree->handleAnswer (juce::String (hangAddress), juce::String::formatted ("02-5A-56-4D-00-%02X", i));

    zvktest::pumpFor (500);
    EXPECT_EQ (tree->getWorkers().getNumOutstanding(), 50);   // still connecting

    const auto quitStart = juce::Time::getMillisecondCounter();
    deviceDisplay.reset();
    tree.reset();
    const auto quitMs = juce::Time::getMillisecondCounter() - quitStart;
    EXPECT_LT (quitMs, 2000u);

    auto stored = juce::parseXML (config.programFolder().getChildFile ("ZVKRemote.xml"));
    ASSERT_NE (stored, nullptr);

    for (auto* e : stored->getChildIterator())
        EXPECT_EQ (e->getStringAttribute ("Online_RO"), "0") << e->toString();

    for (auto fd : fillers)
        ::close (fd);

    ::close (listener);
}

TEST_F (SupervisionTest, LastSeenIsTheLastAnswersTimeKeptInTheFileAndNeverOfferedForGrouping)
{
    addDevice ("browser", 11, "name=Rack Left");
    addDevice ("w9", 12);
    start();
    ASSERT_TRUE (waitOnline ({ 11, 12 }));

    // "2026-12-16 15:20:31", local time, as milliseconds.
    const auto msOf = [] (const juce::String& text) {
        const auto parts = juce::StringArray::fromTokens (text, " -:", "");
        return parts.size() != 6 ? (juce::int64) 0
                                 : juce::Time (parts[0].getIntValue(), parts[1].getIntValue() - 1, parts[2].getIntValue(),
                                               parts[3].getIntValue(), parts[4].getIntValue(), parts[5].getIntValue(), 0, true)
                                       .toMilliseconds();
    };

    // Written as it is filed.
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return node (11).hasProperty (LastSeen) && node (12).hasProperty (LastSeen); }, 3000));
    const auto seenText = node (11)[LastSeen].toString();
    EXPECT_LE (std::abs (juce::Time::currentTimeMillis() - msOf (seenText)), 5000) << seenText;

    // Silent: offline, with the time of its last answer, which then stays.
    const auto beforeSilence = juce::Time::currentTimeMillis();
    command ("fault 0 refuse");
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return ! isOnline (11); }, 2000));
    const auto lastSeen = node (11)[LastSeen].toString();
    const auto lastMs = msOf (lastSeen);
    EXPECT_LE (lastMs, beforeSilence + 1000) << lastSeen;
    EXPECT_GE (lastMs, beforeSilence - 2000) << lastSeen;
    zvktest::pumpFor (1200);
    EXPECT_EQ (node (11)[LastSeen].toString(), lastSeen);

    // Kept in the known-device file, so a restart still tells how long it has been away.
    ASSERT_TRUE (zvktest::pumpUntil ([&] {
        auto stored = juce::parseXML (config.programFolder().getChildFile ("ZVKRemote.xml"));
        auto* e = stored != nullptr ? stored->getChildByAttribute ("MacAddress", mac (11)) : nullptr;
        return e != nullptr && e->getStringAttribute ("LastSeen") == lastSeen && e->getStringAttribute ("Online_RO") == "0";
    },
                                     3000));

    // Not a property to group the list by; nor one the device is ever sent.
    ASSERT_NE (deviceDisplay, nullptr);
    EXPECT_FALSE (deviceDisplay->getSortTerms().getPropertyNames().contains (LastSeen));
    EXPECT_FALSE (juce::String (simulator->command ("requests 0 500")).contains ("LastSeen"));
}

TEST_F (SupervisionTest, RemoveFromListForgetsAnOfflineDeviceEverywhereAndFindsItAgainWhenItAnswers)
{
    addDevice ("browser", 11, "name=Rack Left");
    addDevice ("w9", 12);
    start();
    ASSERT_TRUE (waitOnline ({ 11, 12 }));

    // The list grouped by name: one value per device.
    auto& term = deviceDisplay->getSortTerms().getTerm (0);
    term.setFilterType (DeviceName, true);
    const auto values = [&term] {
        juce::StringArray names;
        for (int i = 0; i < term.getNumEntries(); ++i)
            names.add (term.getEntry (i)[Name].toString());
        return names;
    };
    ASSERT_TRUE (values().contains ("Rack Left"));

    // An online device is never removed.
    EXPECT_EQ (tree->removeFromList ({ mac (11), mac (12) }), 0);
    EXPECT_TRUE (node (11).isValid() && node (12).isValid());

    command ("fault 0 refuse");
    ASSERT_TRUE (zvktest::pumpUntil ([&] { return ! isOnline (11); }, 2000));

    EXPECT_EQ (tree->removeFromList ({ mac (11), mac (12) }), 1);
    EXPECT_FALSE (node (11).isValid());
    EXPECT_EQ (tree->getDevice (mac (11)), nullptr);
    EXPECT_TRUE (isOnline (12));
    EXPECT_FALSE (deviceDisplay->findDisplayNode (mac (11)).isValid());
    EXPECT_EQ (count (mac (11), "Removed from the list"), 1);

    // Gone from the file, and its values from the sort terms' lists.
    ASSERT_TRUE (zvktest::pumpUntil ([&] {
        auto stored = juce::parseXML (config.programFolder().getChildFile ("ZVKRemote.xml"));
        return stored != nullptr && stored->getChildByAttribute ("MacAddress", mac (11)) == nullptr && stored->getChildByAttribute ("MacAddress", mac (12)) != nullptr;
    },
                                     3000));
    EXPECT_FALSE (values().contains ("Rack Left"));
    EXPECT_EQ (term.getFilterType(), DeviceName);

    // Nothing tries it again by itself; answering discovery, it is found again.
    zvktest::pumpFor (1500);
    EXPECT_FALSE (node (11).isValid());
    command ("fault 0 none");
    tree->searchAgain();
    ASSERT_TRUE (waitOnline ({ 11 }));
    EXPECT_EQ (count (mac (11), "Came online"), 2);
}
