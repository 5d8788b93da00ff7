#pragma once

#include "look/JuceGui.h"
#include "view/DeviceViewItem.h"

#include <dlfcn.h>

namespace zvktest
{
/** JUCE 7 asks the X server for WM_PROTOCOLS without creating it, and sets it on every new
    window: on a bare Xvfb without a window manager nobody has created that atom yet, and the
    first desktop window dies with BadAtom. Creating the atoms from a connection of our own,
    kept open so the server does not reset, lets windows open under xvfb-run. JUCE reads the
    atoms once, when it opens its display, so this must run first (see WindowAtoms.cpp).
*/
inline void ensureWindowManagerAtoms()
{
    static const bool done = [] {
        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);

        auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);

        if (x11 == nullptr)
            return false;

        auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
        auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
        void* display = openDisplay != nullptr ? openDisplay (nullptr) : nullptr;

        if (display == nullptr || internAtom == nullptr)
            return false;

        for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                            "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                            "_NET_WM_STATE_HIDDEN" })
            internAtom (display, name, 0);

        return true;   // the connection stays open for the life of the process
    }();

    juce::ignoreUnused (done);
}

/** The item of the tree that shows node, or null. */
inline DeviceView::Item* findItem (juce::TreeViewItem* item, const juce::ValueTree& node)
{
    if (item == nullptr)
        return nullptr;

    if (auto* i = dynamic_cast<DeviceView::Item*> (item); i != nullptr && i->getNode() == node)
        return i;

    for (int n = 0; n < item->getNumSubItems(); ++n)
        if (auto* found = findItem (item->getSubItem (n), node))
            return found;

    return nullptr;
}

/** A mouse event with the given buttons, as the tree view hands it to an item. */
inline juce::MouseEvent mouseEventOn (juce::Component& c, juce::ModifierKeys mods, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, { 5.0f, 5.0f }, now, clicks, false);
}

/** Every property row of a panel, top to bottom. */
inline juce::Array<juce::PropertyComponent*> propertyRows (juce::Component& panel)
{
    juce::Array<juce::PropertyComponent*> rows;

    std::function<void (juce::Component&)> visit = [&] (juce::Component& c) {
        for (auto* child : c.getChildren())
        {
            if (auto* row = dynamic_cast<juce::PropertyComponent*> (child))
                rows.add (row);
            else
                visit (*child);
        }
    };

    visit (panel);
    return rows;
}

/** True when the colour is within tolerance of target in every channel (alpha ignored). */
inline bool isNear (juce::Colour c, juce::Colour target, int tolerance)
{
    return std::abs ((int) c.getRed() - (int) target.getRed()) <= tolerance && std::abs ((int) c.getGreen() - (int) target.getGreen()) <= tolerance && std::abs ((int) c.getBlue() - (int) target.getBlue()) <= tolerance;
}

/** The first column at or right of fromX holding a pixel near the colour in the area's rows,
    or -1.
*/
inline int firstColumnWith (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area, int tolerance = 60)
{
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (isNear (image.getPixelAt (x, y), colour, tolerance))
                return x;

    return -1;
}

/** Where the tests leave the pictures they draw, for a person to look at. */
inline juce::File imageFolder()
{
    auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("view-images");
    folder.createDirectory();
    return folder;
}

inline void savePng (const juce::Image& image, const juce::String& name)
{
    auto file = imageFolder().getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}
}
