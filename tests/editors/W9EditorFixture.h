#pragma once

#include "SimFixture.h"
#include "SimRequestLog.h"
#include "support/TestHelpers.h"

#include "editors/FloatingWindow.h"
#include "editors/w9/W9Editor.h"
#include "registry/DeviceIds.h"
#include "registry/DeviceWorkers.h"

#include <chrono>
#include <thread>

namespace zvktest
{
using Requests = std::vector<std::string>;

inline juce::ValueTree w9Node()
{
    juce::ValueTree node ("W9");
    node.setProperty (DeviceIds::DeviceName, "Studio W9", nullptr);
    node.setProperty (DeviceIds::MacAddress, "02-5A-00-01-02-03", nullptr);
    node.setProperty (DeviceIds::WindowPosition_RO, "40 40 900 700", nullptr);
    return node;
}

//==============================================================================
/** A simulated W9 on loopback, a device object connected to it, and the editor opened on that
    device; what the pages read and write is taken from the simulator's request log.

    The device is shared, as the registry shares its devices, and the editor's exchanges run on
    workers of the fixture's own, as they run on the registry's in the program: a test waits
    (bounded) for what a page has asked of the device with settle().
*/
class W9EditorTest : public SimFixture
{
protected:
    /** The simulated W9, in the simulator's device description. */
    virtual std::string w9Description() const { return "w9"; }

    void SetUp() override
    {
        workers = std::make_unique<DeviceWorkers> (2);
        sim = addW9 (w9Description());
        device = connectW9 (sim);
        ASSERT_TRUE (device->isConnected());
    }

    void TearDown() override
    {
        editor.reset();
        workers->stop();
        device.reset();
        SimFixture::TearDown();
    }

    /** Opens the editor on the device (or on none) and forgets what the binding read. */
    W9Component& open (W9Device* w9)
    {
        editor = std::make_unique<W9Editor> (juce::String(), w9Node(), w9, workers.get());
        return editor->getComponent();
    }

    W9Component& open() { return open (device.get()); }

    /** Opens the editor with every page's timer stopped, so the test alone decides what is read. */
    W9Component& openQuiet()
    {
        auto& frame = open();

        for (int tab = 0; tab < W9Component::numTabs; ++tab)
            frame.getPage (tab).stopRefreshing();

        return frame;
    }

    /** Pumps the message loop until the open editor has nothing queued or out on its exchange
        path, nor any completion of the workers left to run, nor a message posted meanwhile
        that asks for more (a selector shown with a read value tells its listener with a
        message of its own, and that may write).
    */
    void settle()
    {
        if (editor == nullptr)
            return;

        auto& exchanges = editor->getComponent().getExchanges();
        const auto idle = [&] { return exchanges.isIdle() && workers->getNumOutstanding() == 0; };

        for (int round = 0; round < 20; ++round)
        {
            ASSERT_TRUE (pumpUntil (idle, 5000));

            // Messages run in the order posted: once this one has run, every earlier one has.
            auto ran = std::make_shared<bool> (false);
            juce::MessageManager::callAsync ([ran] { *ran = true; });
            ASSERT_TRUE (pumpUntil ([ran] { return *ran; }, 5000));

            if (idle())
                return;
        }

        FAIL() << "the editor kept asking the device for more";
    }

    /** One refresh tick of the page, and the wait for what it read to be shown. */
    void refreshNow (W9Page& page)
    {
        page.refresh();
        settle();
    }

    Requests requests()
    {
        return onDevice (sim, [] (devsim::SimulatedDevice& d) { return devsim::SimRequestLog::entries (d); });
    }

    /** What the device was asked since the last call, once the open editor has settled. A
        write has no reply, so the last ones may still be on their way to the simulator when the
        editor has sent them: the list is taken once it has stopped growing for a while (the
        message loop is not run meanwhile, so no page starts anything new).
    */
    Requests takeRequests()
    {
        if (editor != nullptr)
            settle();

        auto list = requests();

        for (int i = 0; i < 50; ++i)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
            auto later = requests();

            if (later.size() == list.size())
                break;

            list = std::move (later);
        }

        clearRecords (sim);
        return list;
    }

    void set (int number, float value)
    {
        simulator.withDevice (sim, [=] (devsim::SimulatedDevice& d) { d.setParameter (number, value); });
    }

    /** A parameter as the device holds it, once the open editor has settled. */
    float parameter (int number)
    {
        if (editor != nullptr)
            settle();

        return onDevice (sim, [=] (devsim::SimulatedDevice& d) { return d.getParameter (number); });
    }

    void control (const std::string& line)
    {
        const auto answer = simulator.command (line);
        ASSERT_EQ (answer.rfind ("ok", 0), 0u) << line << ": " << answer;
    }

    static long count (const Requests& list, const std::string& entry)
    {
        return std::count (list.begin(), list.end(), entry);
    }

    int sim = -1;
    std::unique_ptr<DeviceWorkers> workers;
    std::shared_ptr<W9EthernetDevice> device;
    std::unique_ptr<W9Editor> editor;
};
}
