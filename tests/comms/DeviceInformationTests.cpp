#include "SimFixture.h"

#include <chrono>
#include <functional>
#include <thread>

using namespace zvktest;

namespace
{
juce::String locationOf (const ZVKDevice& device)
{
    for (auto* p : device.getProperties())
        if (p->name == "Location")
            return p->value;

    return "<none>";
}
}

class DeviceInformationTest : public SimFixture
{
public:
    /** The device's own value changes, as when someone edits it on its front panel. */
    void changeOnTheDevice (int d, const std::string& value)
    {
        simulator.withDevice (d, [&value] (devsim::SimulatedDevice& s) { s.setPropertyValue ("Location", value); });
    }

    /** Waits until the device itself holds value. A write goes out without a reply, so the
        device may take it after the call has returned; a change on its panel made before that
        would be overwritten by the write.
    */
    bool awaitOnTheDevice (int d, const std::string& value)
    {
        for (int i = 0; i < 300; ++i)
        {
            if (onDevice (d, [] (devsim::SimulatedDevice& s) { return s.getPropertyValue ("Location"); }) == value)
                return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }

        return false;
    }

    /** A write made by another thread than the one that owns the object, as a worker's. */
    static void writeElsewhere (ZVKDevice& device, const juce::String& value)
    {
        std::thread ([&device, value] { EXPECT_TRUE (device.setProperty ("Location", value)); }).join();
    }
};

//==============================================================================
TEST_F (DeviceInformationTest, ReadsAndWritesAreTakenInTheOrderTheDeviceSawThemWhateverOrderTheyComeBackIn)
{
    using Device = BrowserEthernetDevice;

    // clang-format off
    struct Case
    {
        const char* what;
        std::function<void (Device&, int, DeviceInformationTest&)> steps;
        const char* shown;
    };

    const Case cases[] = {
        { "a read taken after a write made while it was out keeps the written value",
          [] (Device& d, int, DeviceInformationTest&) {
              const auto read = d.fetchInformation();
              EXPECT_TRUE (d.setProperty ("Location", "Written"));
              d.takeInformation (read.information);
          }, "Written" },
        { "a read made after a write takes the device's own value",
          [] (Device& d, int sim, DeviceInformationTest& t) {
              EXPECT_TRUE (d.setProperty ("Location", "Written"));
              EXPECT_TRUE (t.awaitOnTheDevice (sim, "Written"));
              t.changeOnTheDevice (sim, "On the panel");
              d.takeInformation (d.fetchInformation().information);
          }, "On the panel" },
        { "an older read taken after a newer one changes nothing",
          [] (Device& d, int sim, DeviceInformationTest& t) {
              const auto older = d.fetchInformation();
              t.changeOnTheDevice (sim, "Newer");
              d.takeInformation (d.fetchInformation().information);
              d.takeInformation (older.information);
          }, "Newer" },
        { "a worker's write shows once the owner takes it",
          [] (Device& d, int, DeviceInformationTest&) {
              writeElsewhere (d, "From a worker");
              EXPECT_EQ (locationOf (d), "Rack 1");
              d.takeWrittenValues();
          }, "From a worker" },
        { "a worker's write older than a read taken first stays out",
          [] (Device& d, int sim, DeviceInformationTest& t) {
              writeElsewhere (d, "From a worker");
              EXPECT_TRUE (t.awaitOnTheDevice (sim, "From a worker"));
              t.changeOnTheDevice (sim, "On the panel");
              d.takeInformation (d.fetchInformation().information);
              d.takeWrittenValues();
          }, "On the panel" },
        { "a worker's write newer than a read taken later stays in",
          [] (Device& d, int, DeviceInformationTest&) {
              const auto read = d.fetchInformation();
              writeElsewhere (d, "From a worker");
              d.takeWrittenValues();
              d.takeInformation (read.information);
          }, "From a worker" },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto d = addBrowser();
        auto device = connectBrowser (d);
        ASSERT_TRUE (device->readInformation());
        ASSERT_EQ (locationOf (*device), "Rack 1");

        c.steps (*device, d, *this);
        EXPECT_EQ (locationOf (*device), c.shown);
        EXPECT_EQ (violations (d), 0);
    }
}

TEST_F (DeviceInformationTest, AReadOutOnAnotherThreadLeavesWhatTheObjectShowsAloneUntilTaken)
{
    const auto d = addBrowser ("browser,mac=00-1C-5A-0A-0B-1E");
    auto device = connectBrowser (d);
    ASSERT_TRUE (device->readInformation());
    const auto entriesBefore = device->getProperties().size();

    changeOnTheDevice (d, "Moved");
    ZVKDevice::InformationRead read;
    std::thread ([&] { read = device->fetchInformation(); }).join();

    // Nothing of the read shows until the owner takes it, and the list stays whole meanwhile.
    ASSERT_TRUE (read.ok);
    EXPECT_EQ (locationOf (*device), "Rack 1");
    EXPECT_EQ (device->getProperties().size(), entriesBefore);
    EXPECT_EQ (device->whyRefused ("Location", "x"), juce::String());
    EXPECT_EQ (device->getMacAddress(), "00-1C-5A-0A-0B-1E");

    device->takeInformation (read.information);
    EXPECT_EQ (locationOf (*device), "Moved");
    EXPECT_EQ (device->getProperties().size(), entriesBefore);
}
