// The device tree's rows in their states (alarms, update mode, progress), the notices over the
// tree (empty window, discovery off, devices hidden by the filters) and the sort dialog with a
// long list of values.

#include "Gallery.h"

#include "editors/BrowserEditor.h"
#include "registry/DeviceIds.h"
#include "registry/UserDialogs.h"
#include "view/DeviceView.h"
#include "view/DeviceViewEditor.h"
#include "view/DeviceViewNotice.h"
#include "view/SortDialog.h"
#include "view/SortTerms.h"

#include <cstdlib>

using namespace DeviceIds;

namespace
{
/** Nothing the gallery draws asks the user anything. */
struct SilentDialogs : public UserDialogs
{
    void showMessage (const juce::String&, const juce::String&, const juce::String&) override {}
    void showWarning (const juce::String&, const juce::String&, const juce::String&) override {}
    void askTwoButtons (const juce::String&, const juce::String&, const juce::String&, const juce::String&,
                        std::function<void (bool)>) override {}
    void chooseFileToOpen (const juce::String&, const juce::File&, const juce::String&,
                           std::function<void (std::optional<juce::File>)>) override {}
    void chooseFileToSave (const juce::String&, const juce::File&, const juce::String&,
                           std::function<void (std::optional<juce::File>)>) override {}
};

SilentDialogs silentDialogs;

juce::ValueTree device (const juce::Identifier& type, int n, const juce::String& name,
                        std::initializer_list<std::pair<juce::Identifier, juce::var>> state = {})
{
    juce::ValueTree d (type);
    d.setProperty (DeviceName, name, nullptr);
    d.setProperty (IPAddress, "10.0.0." + juce::String (n), nullptr);
    d.setProperty (MacAddress, juce::String::formatted ("02-00-00-00-00-%02X", n), nullptr);
    d.setProperty ("Location", "Mon " + juce::String (n), nullptr);
    d.setProperty (DeviceOpen_RO, false, nullptr);
    d.setProperty (Online_RO, true, nullptr);

    for (auto& [k, v] : state)
        d.setProperty (k, v, nullptr);

    return d;
}

/** A device view of the given size showing a display tree, drawn into an image. The notice
    is counted against registry when it is valid.
*/
juce::Image drawView (const juce::ValueTree& display, int w, int h,
                      const juce::ValueTree& registry = {}, bool discoveryOn = true)
{
    DeviceView view (silentDialogs);
    view.setSize (w, h);
    view.getEditor().setRoot (display);

    if (registry.isValid())
        view.getEditor().updateNotice (registry, discoveryOn);

    // The tree lays out its rows on the message loop.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    return view.createComponentSnapshot (view.getLocalBounds());
}

void addImage (GallerySheet& sheet, const juce::String& caption, const juce::Image& image)
{
    sheet.addDrawing (caption, image.getWidth(), image.getHeight(),
                      [image] (juce::Graphics& g, int, int) { g.drawImageAt (image, 0, 0); });
}

void addRows (GallerySheet& sheet)
{
    juce::ValueTree display (Devices);
    display.setProperty (NodeDescription_RO, "All", nullptr);

    display.appendChild (device (W9, 1, "W9 Studio A"), nullptr);
    display.appendChild (device (W9, 2, "W9 Studio B", { { DeviceAlarms_RO, "PSU 1 Fault" } }), nullptr);
    display.appendChild (device (W9, 3, "W9 OB Truck", { { DeviceAlarms_RO, "PSU 2 Fault, Video Reference Unlocked, Audio Sync Unlocked" } }), nullptr);
    display.appendChild (device (W9, 4, "W9 Edit 2", { { DeviceAlarms_RO, "Audio Sync Unlocked" }, { Online_RO, false } }), nullptr);
    display.appendChild (device (W9, 5, "", { { DeviceInUpdateMode_RO, true }, { DeviceUpdateProgress_RO, 0 } }), nullptr);
    display.appendChild (device (W9, 6, "W9 Studio C", { { DeviceInUpdateMode_RO, true }, { DeviceUpdateProgress_RO, 37 } }), nullptr);
    display.appendChild (device (Browser, 7, "Rack Left", { { DeviceUpdateProgress_RO, 0 }, { DeviceUpdateSection_RO, "Erasing" } }), nullptr);
    display.appendChild (device (Browser, 8, "Rack Right", { { DeviceUpdateProgress_RO, 82 }, { DeviceUpdateSection_RO, "Copying Flash" } }), nullptr);
    display.appendChild (device (Browser, 9, "Rack Spare", { { DeviceUpdateComplete_RO, true } }), nullptr);

    addImage (sheet, "rows: alarms (2, 3), offline (4), found in update mode (5), updating (6-8)", drawView (display, 640, 300));
    sheet.newRow();
}

void addNotices (GallerySheet& sheet)
{
    const juce::ValueTree noDevices (Devices);
    juce::ValueTree emptyDisplay (Devices);
    emptyDisplay.setProperty (NodeDescription_RO, "All", nullptr);

    addImage (sheet, "no device known, discovery on", drawView (emptyDisplay, 430, 330, noDevices, true));
    addImage (sheet, "no device known, discovery off", drawView (emptyDisplay, 430, 330, noDevices, false));
    sheet.newRow();

    // 48 known, the filters letting 12 through.
    juce::ValueTree registry (Devices), display (Devices), group ("Mon 1");
    display.setProperty (NodeDescription_RO, "Location", nullptr);
    group.setProperty (Property, "Location", nullptr);
    group.setProperty (Value, "Mon 1", nullptr);

    for (int n = 1; n <= 48; ++n)
    {
        auto d = device (n % 4 == 0 ? W9 : Browser, n, "Unit " + juce::String (n));
        registry.appendChild (d, nullptr);

        if (n <= 12)
            group.appendChild (d.createCopy(), nullptr);
    }

    display.appendChild (group, nullptr);
    addImage (sheet, "devices hidden by the filters", drawView (display, 640, 330, registry));
    sheet.newRow();
}

/** The sort terms keep a file: it goes to a folder of its own, never the user's. */
juce::Image drawSortDialog (const juce::File& configFolder)
{
    configFolder.deleteRecursively();
    configFolder.getChildFile ("ZVK Remote").createDirectory();

    const auto* previous = std::getenv ("XDG_CONFIG_HOME");
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv ("XDG_CONFIG_HOME", configFolder.getFullPathName().toRawUTF8(), 1);

    juce::Image image;
    {
        juce::ValueTree registry (Devices);

        for (int n = 48; n >= 1; --n)
            registry.appendChild (device (Browser, n, "Unit " + juce::String (n)), nullptr);

        registry.getChild (5).setProperty ("Location", "Outside broadcast truck 2, second bay, rack 14", nullptr);

        SortTerms terms (silentDialogs);
        terms.setDeviceTree (registry);
        terms.getTerm (0).setFilterType ("Location", true);
        terms.getTerm (0).setFilterEnabled (3, false);

        SortDialog dialog;
        dialog.setMaximumHeight (420);
        dialog.showTerm (terms.getTerm (0));
        image = dialog.createComponentSnapshot (dialog.getLocalBounds());
    }

    if (previous != nullptr)
        ::setenv ("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv ("XDG_CONFIG_HOME");

    configFolder.deleteRecursively();
    return image;
}
}

int Gallery::writeViewSheets (const juce::File& folder)
{
    int failures = 0;

    {
        GallerySheet sheet ("Device tree: rows with alarms and in update mode", 700, juce::Colours::white);
        addRows (sheet);
        failures += sheet.writeTo (folder.getChildFile ("view_rows.png"), 1.5f) ? 0 : 1;
    }
    {
        GallerySheet sheet ("Device tree: what the tree area says", 900);
        addNotices (sheet);
        failures += sheet.writeTo (folder.getChildFile ("view_notices.png"), 1.0f) ? 0 : 1;
    }
    {
        // The embedded browser runs only inside the program: its picture comes from the test
        // app.browser_editor_explains_an_unreachable_page (build/screenshots); the page it
        // shows is written here to be opened in any browser.
        const auto page = folder.getChildFile ("editor_unreachable_page.html");
        failures += page.replaceWithText (BrowserEditor::unreachablePage ("http://10.77.0.17", "Could not connect: Connection refused")) ? 0 : 1;
    }
    {
        GallerySheet sheet ("Sort dialog: 48 values in natural order, scrolling, one value off", 640);
        addImage (sheet, "Location, the list scrolled to the top", drawSortDialog (folder.getChildFile ("sort-config")));
        failures += sheet.writeTo (folder.getChildFile ("view_sort_dialog.png"), 1.5f) ? 0 : 1;
    }

    return failures;
}
