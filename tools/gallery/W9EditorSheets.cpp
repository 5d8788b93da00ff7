#include "Gallery.h"

#include "DeviceSimulator.h"
#include "comms/W9EthernetDevice.h"
#include "editors/w9/W9Editor.h"

#include <iostream>

namespace
{
/** Presets with named presets and GPIs given out, one name being typed; Setup with a unit on
    its external clock, DHCP off and broadcast on.
*/
int writePresetsAndSetup (devsim::DeviceSimulator& simulator, W9Component& frame, juce::Component& editor, const juce::File& folder)
{
    for (const auto* line : { "presetname 0 1 Morning News", "presetname 0 2 Drama 5.1", "presetname 0 3 Sport Live",
                              "presetname 0 5 Late Film", "presetname 0 8 ABCDEFGHIJKLMNOP", "param 0 770 1",
                              "param 0 772 3", "param 0 775 7", "param 0 1024 2", "param 0 1025 4", "param 0 518 3",
                              "param 0 1029 0", "param 0 1035 1" })
        simulator.command (line);

    int failures = 0;

    frame.setCurrentTabIndex (W9Component::presetsTab);
    pumpMessages (50);
    failures += writeSnapshot (editor, folder.getChildFile ("w9-editor-presets.png")) ? 0 : 1;

    // A name being typed, part of it selected.
    auto& label = frame.getPresetPage().getNameLabel (4);
    label.showEditor();

    if (auto* textEditor = label.getCurrentTextEditor())
    {
        textEditor->insertTextAtCaret ("Weather Desk");
        textEditor->setHighlightedRegion ({ 8, 12 });
    }

    // Off screen the label would take the typed text as confirmed at the next message (it has
    // no keyboard focus), so the picture is taken before any message runs.
    frame.getPresetPage().refresh();   // a refresh leaves the typing alone
    failures += writeSnapshot (editor, folder.getChildFile ("w9-editor-presets-editing.png")) ? 0 : 1;
    label.hideEditor (true);

    // The Setup page reads on its timer (500 ms), not on being shown.
    frame.setCurrentTabIndex (W9Component::setupTab);
    pumpMessages (700);
    failures += writeSnapshot (editor, folder.getChildFile ("w9-editor-setup.png")) ? 0 : 1;

    return failures;
}
}

/** The W9 editor with live values: a simulated W9 on loopback (ephemeral ports, no discovery),
    a device object talking to it, and the editor's pages refreshed from it.
*/
int Gallery::writeW9EditorSheets (const juce::File& folder)
{
    devsim::DeviceSimulator::Options options;
    options.udpPort = -1;
    devsim::DeviceSimulator simulator (options);

    std::string error;

    if (simulator.addDevice ("w9@127.0.0.1:0,name=Studio 4 W9,hw=2.0.11,fw=1.4.2", &error) < 0 || ! simulator.start (&error))
    {
        std::cerr << "no simulator: " << error << "\n";
        return 1;
    }

    // A unit on its external reference that has lost it, with its second supply down and the
    // metadata input active: crosses, grey and green lamps all on one page.
    for (const auto* line : { "param 0 1026 3", "param 0 1287 0", "param 0 1293 0", "param 0 1290 1",
                              "param 0 1282 0", "param 0 517 3" })
        simulator.command (line);

    int failures = 0;

    {
        W9EthernetDevice device ("127.0.0.1", "", simulator.getTcpPort (0));
        device.readInformation();
        W9Editor editor ({}, {}, &device);
        auto& frame = editor.getComponent();
        frame.getStatusPage().stopRefreshing();

        pumpMessages (300);
        frame.getStatusPage().refresh();
        failures += writeSnapshot (editor, folder.getChildFile ("w9-editor-status.png")) ? 0 : 1;

        frame.setCurrentTabIndex (W9Component::signalFlowTab);
        pumpMessages (100);
        failures += writeSnapshot (editor, folder.getChildFile ("w9-editor-signal-flow-3.png")) ? 0 : 1;

        // A mode changed on the unit: the page follows it on its next tick.
        simulator.command ("param 0 517 5");
        frame.getSignalPage().refresh();
        pumpMessages (100);
        failures += writeSnapshot (editor, folder.getChildFile ("w9-editor-signal-flow-5.png")) ? 0 : 1;

        for (int tab = W9Component::upmixTab; tab < W9Component::numTabs; ++tab)
        {
            frame.setCurrentTabIndex (tab);
            pumpMessages (20);
        }

        failures += writePresetsAndSetup (simulator, frame, editor, folder);
    }

    simulator.stop();
    return failures;
}
