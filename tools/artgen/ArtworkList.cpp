#include "Artwork.h"

namespace Artwork
{
juce::Array<Item> allArtwork()
{
    juce::Array<Item> items;

    items.add ({ "AddIcon.png", addIcon() });
    items.add ({ "AboutIcon.png", aboutIcon() });
    items.add ({ "SettingsIcon.png", settingsIcon() });
    items.add ({ "SearchIcon.png", searchIcon() });
    items.add ({ "EventsIcon.png", eventsIcon() });
    items.add ({ "InventoryIcon.png", inventoryIcon() });
    items.add ({ "CogRed.png", cogIcon (juce::Colour (0xffff0000)) });
    items.add ({ "CogGrey.png", cogIcon (juce::Colour (0xff2a2a2a)) });
    items.add ({ "StatusMark.png", statusMark() });
    items.add ({ "AlertIcon.png", alertIcon() });

    for (auto& page : W9PageLayouts::allPages())
        items.add ({ page.fileName, pageBackground (page) });

    for (int mode = 1; mode <= numSignalFlowModes; ++mode)
        items.add ({ "SignalFlow" + juce::String (mode) + ".png", signalFlowDiagram (mode) });

    items.add ({ "GetBadge.png", badge ("GET", juce::Colour (0xffd32f2f)) });
    items.add ({ "SetBadge.png", badge ("SET", juce::Colour (0xff2e9d43)) });
    items.add ({ "GpiIcon.png", gpiIcon() });

    return items;
}
}
