// Times the rebuild of the display tree against a plain deep copy of the registry tree, the
// least any rebuild must do since the display tree holds a copy of every device.

#include "SilentDialogs.h"
#include "registry/DeviceTree.h"
#include "view/DeviceDisplay.h"
#include "view/DeviceView.h"
#include "view/DeviceViewEditor.h"
#include "view/DeviceViewItem.h"
#include "view/MenuPresenter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
struct NoMenus : public MenuPresenter
{
    void showMenu (const juce::PopupMenu&, int, std::function<void (int)> chosen) override { chosen (0); }
};

double millisecondsOf (const std::function<void()>& work, int repeats)
{
    std::vector<double> times;

    for (int i = 0; i < repeats; ++i)
    {
        const auto start = juce::Time::getHighResolutionTicks();
        work();
        times.push_back (juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1000.0);
    }

    std::sort (times.begin(), times.end());
    return times[times.size() / 2];   // the median
}

void fillRegistry (juce::ValueTree registry, int numDevices)
{
    juce::Random random (1234);

    for (int i = 0; i < numDevices; ++i)
    {
        juce::ValueTree device (DeviceIds::Browser);
        device.setProperty (DeviceIds::DeviceName, "Device " + juce::String (i), nullptr);
        device.setProperty (DeviceIds::DeviceModel, "Model " + juce::String (random.nextInt (5)), nullptr);
        device.setProperty (DeviceIds::DeviceType, "Audio Node", nullptr);
        device.setProperty (DeviceIds::FirmwareVersion, "1.2." + juce::String (random.nextInt (9)), nullptr);
        device.setProperty (DeviceIds::IPAddress, "10.0." + juce::String (i / 250) + "." + juce::String (i % 250), nullptr);
        device.setProperty (DeviceIds::MacAddress, juce::String::formatted ("00-1A-00-00-%02X-%02X", (i >> 8) & 0xff, i & 0xff), nullptr);

        // Every twentieth device has no location: the "N/A" group.
        if (i % 20 != 0)
            device.setProperty ("Location", "Room " + juce::String (random.nextInt (20)), nullptr);

        device.setProperty (DeviceIds::DeviceOpen_RO, false, nullptr);
        device.setProperty (DeviceIds::WindowPosition_RO, DeviceIds::defaultEditorWindowPosition, nullptr);
        device.setProperty (DeviceIds::Online_RO, true, nullptr);
        registry.appendChild (device, nullptr);
    }
}

bool runInFolder (int numDevices, bool grouped);

/** False when the run went wrong: its figures are then no result. */
bool runSize (int numDevices, bool grouped)
{
    // Every file the registry writes goes to a fresh folder of our own.
    auto folder = juce::File::createTempFile ("zvk-bench");
    folder.createDirectory();
    ::setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);

    const auto ok = runInFolder (numDevices, grouped);
    folder.deleteRecursively();
    return ok;
}

bool runInFolder (int numDevices, bool grouped)
{
    SilentDialogs dialogs;
    DeviceTree tree (dialogs);
    DeviceDisplay display (tree, dialogs);
    auto registry = tree.getRegistryTree();
    fillRegistry (registry, numDevices);

    auto& terms = display.getSortTerms();
    terms.setDeviceTree (registry);

    if (grouped)
    {
        terms.getTerm (0).setFilterType ("Location", false);
        terms.getTerm (1).setFilterType (DeviceIds::DeviceModel, false);
    }

    const int repeats = numDevices >= 10000 ? 5 : (numDevices >= 1000 ? 21 : 201);

    display.rebuildDisplayTree();
    const auto rebuildMs = millisecondsOf ([&] { display.rebuildDisplayTree(); }, repeats);
    const auto copyMs = millisecondsOf ([&] { auto copy = registry.createCopy(); }, repeats);

    // The same rebuild with the device view showing the display tree: the registry's part and
    // then the rows, which the view rebuilds once after the burst of changes.
    NoMenus menus;
    DeviceView view (dialogs, menus);
    view.getEditor().setRoot (display.getDisplayTree());
    auto* rootItem = view.getEditor().getRootItem();

    const auto builtBefore = DeviceView::Item::getNumItemsBuilt();

    const auto withViewMs = millisecondsOf ([&] {
        display.rebuildDisplayTree();
        rootItem->handleUpdateNowIfNeeded();
    },
                                            repeats);

    const auto rowsBuilt = (DeviceView::Item::getNumItemsBuilt() - builtBefore) / repeats;

    int shown = 0;
    std::function<void (const juce::ValueTree&)> count = [&] (const juce::ValueTree& n) {
        for (const auto& c : n)
        {
            shown += c.hasProperty (DeviceIds::MacAddress) ? 1 : 0;
            count (c);
        }
    };
    count (display.getDisplayTree());

    std::printf ("%8d  %-9s %8d  %10.2f  %10.2f  %6.2fx  %14.2f  %10d\n",
                 numDevices, grouped ? "2 terms" : "none", shown, rebuildMs, copyMs,
                 copyMs > 0.0 ? rebuildMs / copyMs : 0.0, withViewMs, rowsBuilt);
    std::fflush (stdout);

    view.getEditor().setRoot ({});

    if (shown != numDevices || dialogs.boxes > 0)
    {
        std::printf ("FAILED: %d of %d devices shown, %d boxes\n", shown, numDevices, dialogs.boxes);
        return false;
    }

    return true;
}
}

// With arguments, only the sizes given are run (for profiling one size).
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    std::vector<int> sizes { 100, 1000, 10000 };

    if (argc > 1)
    {
        sizes.clear();

        for (int i = 1; i < argc; ++i)
            sizes.push_back (std::max (1, std::atoi (argv[i])));
    }

    std::printf ("Display tree rebuild against a deep copy of the registry tree (median times, ms)\n");
    std::printf ("%8s  %-9s %8s  %10s  %10s  %7s  %14s  %10s\n",
                 "devices", "grouping", "shown", "rebuild", "copy", "ratio", "with view rows", "rows built");

    bool ok = true;

    for (int n : sizes)
        for (bool grouped : { true, false })
            ok = runSize (n, grouped) && ok;

    if (! ok)
        std::printf ("\nbenchmark FAILED: the figures above are no result\n");

    return ok ? 0 : 1;
}
