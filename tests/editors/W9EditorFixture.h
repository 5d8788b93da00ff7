#pragma once

#include "SimFixture.h"
#include "SimRequestLog.h"
#include "support/TestHelpers.h"

#include "editors/FloatingWindow.h"
#include "editors/w9/W9Editor.h"
#include "registry/DeviceIds.h"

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
*/
class W9EditorTest : public SimFixture
{
protected:
    /** The simulated W9, in the simulator's device description. */
    virtual std::string w9Description() const { return "w9"; }

    void SetUp() override
    {
        sim = addW9 (w9Description());
        device = connectW9 (sim);
        ASSERT_TRUE (device->isConnected());
    }

    void TearDown() override
    {
        editor.reset();
        device.reset();
        SimFixture::TearDown();
    }

    /** Opens the editor on the device (or on none) and forgets what the binding read. */
    W9Component& open (W9Device* w9)
    {
        editor = std::make_unique<W9Editor> (juce::String(), w9Node(), w9);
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

    Requests requests()
    {
        return onDevice (sim, [] (devsim::SimulatedDevice& d) { return devsim::SimRequestLog::entries (d); });
    }

    Requests takeRequests()
    {
        auto list = requests();
        clearRecords (sim);
        return list;
    }

    void set (int number, float value)
    {
        simulator.withDevice (sim, [=] (devsim::SimulatedDevice& d) { d.setParameter (number, value); });
    }

    float parameter (int number)
    {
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
    std::unique_ptr<W9EthernetDevice> device;
    std::unique_ptr<W9Editor> editor;
};
}
