#include "Gallery.h"

#include "DeviceSimulator.h"
#include "comms/W9EthernetDevice.h"
#include "editors/w9/W9Editor.h"

#include <iostream>

/** The Upmix and Downmix pages polling a simulated W9 on their own timers, each shot twice
    half a second apart so that the meters are seen to move.
*/
int Gallery::writeW9MixerSheets (const juce::File& folder)
{
    devsim::DeviceSimulator::Options options;
    options.udpPort = -1;
    devsim::DeviceSimulator simulator (options);

    std::string error;

    if (simulator.addDevice ("w9@127.0.0.1:0,name=Studio 4 W9", &error) < 0 || ! simulator.start (&error))
    {
        std::cerr << "no simulator: " << error << "\n";
        return 1;
    }

    // Upmix: shaped knobs and trims, 5.1 out. Downmix: Lo/Ro with adaptive EQ and the LFE in,
    // ambience off (its level greyed), and a downmixer that reports a fault.
    for (const auto* line : { "param 0 2 2.5", "param 0 3 -1.5", "param 0 4 3.2", "param 0 5 70", "param 0 6 25",
                              "param 0 8 -0.5", "param 0 9 1.0", "param 0 11 -3.0", "param 0 10 0.8",
                              "param 0 258 1", "param 0 264 1", "param 0 263 -6.5", "param 0 262 -9" })
        simulator.command (line);

    int failures = 0;

    {
        W9EthernetDevice device ("127.0.0.1", "", simulator.getTcpPort (0));
        W9Editor editor ({}, {}, &device);
        auto& frame = editor.getComponent();

        auto shoot = [&] (int tab, const char* name) {
            frame.setCurrentTabIndex (tab);
            pumpMessages (400);
            failures += writeSnapshot (editor, folder.getChildFile (juce::String (name) + "-1.png")) ? 0 : 1;
            pumpMessages (500);
            failures += writeSnapshot (editor, folder.getChildFile (juce::String (name) + "-2.png")) ? 0 : 1;
        };

        shoot (W9Component::upmixTab, "w9-editor-upmix");

        simulator.command ("param 0 266 0");
        shoot (W9Component::downmixTab, "w9-editor-downmix");

        // 5.0 out: the LFE trim greys within a tick; the upmixer reports 0.9, a fault.
        simulator.command ("param 0 12 0");
        simulator.command ("param 0 7 0.9");
        simulator.command ("param 0 1 1");
        frame.setCurrentTabIndex (W9Component::upmixTab);
        pumpMessages (300);
        failures += writeSnapshot (editor, folder.getChildFile ("w9-editor-upmix-5-0.png")) ? 0 : 1;

        frame.setCurrentTabIndex (W9Component::statusTab);
    }

    simulator.stop();
    return failures;
}
