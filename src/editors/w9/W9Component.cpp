#include "editors/w9/W9Component.h"

#include "BinaryData.h"
#include "look/RemoteColours.h"

namespace
{
struct TabContent
{
    const char* name;
    const char* image;
    int imageSize;
};

// clang-format off
    const TabContent tabContents[W9Component::numTabs] =
    {
        { "Status",      BinaryData::W9StatusPage_png,     BinaryData::W9StatusPage_pngSize },
        { "Signal Flow", BinaryData::W9SignalFlowPage_png, BinaryData::W9SignalFlowPage_pngSize },
        { "Upmix",       BinaryData::W9UpmixPage_png,      BinaryData::W9UpmixPage_pngSize },
        { "Downmix",     BinaryData::W9DownmixPage_png,    BinaryData::W9DownmixPage_pngSize },
        { "Presets",     BinaryData::W9PresetsPage_png,    BinaryData::W9PresetsPage_pngSize },
        { "Setup",       BinaryData::W9SetupPage_png,      BinaryData::W9SetupPage_pngSize },
    };
// clang-format on
}

//==============================================================================
W9Component::W9Component (W9Device* deviceToShow, DeviceWorkers* workers)
    : ImageTabbedComponent (juce::TabbedButtonBar::TabsAtTop),
      exchanges (workers),
      lookAndFeel (std::make_unique<W9LookAndFeel>())
{
    // The look's table gives a label being edited white text and leaves its field to each
    // editor (white, or a slider's red): every text editor on these pages (slider text boxes,
    // editable labels) edits black on white instead, so what is typed can be read.
    lookAndFeel->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::white);
    lookAndFeel->setColour (juce::Label::textWhenEditingColourId, juce::Colours::black);
    lookAndFeel->setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::black);
    setLookAndFeel (lookAndFeel.get());

    setTabBarDepth (tabDepth);
    setColour (juce::TabbedComponent::backgroundColourId, juce::Colour (0xffeeeeee));
    setOutline (0);

    for (int i = 0; i < numTabs; ++i)
    {
        getPage (i).setExchanges (exchanges);
        auto& tab = tabContents[i];
        addTabImage (juce::ImageCache::getFromMemory (tab.image, tab.imageSize));
        addTab (tab.name, RemoteColours::slateTab, &getPage (i), false);
    }

    setDevice (deviceToShow);
}

W9Component::~W9Component()
{
    // No page may tick while the frame is taken apart.
    for (int i = 0; i < numTabs; ++i)
        getPage (i).stopRefreshing();

    setLookAndFeel (nullptr);
    lookAndFeel.reset();
    clearTabs();
}

W9Page& W9Component::getPage (int tabIndex)
{
    switch (tabIndex)
    {
        case statusTab: return statusPage;
        case signalFlowTab: return signalPage;
        case upmixTab: return upmixPage;
        case downmixTab: return downmixPage;
        case presetsTab: return presetPage;
        default: return setupPage;
    }
}

void W9Component::setDevice (W9Device* newDevice)
{
    setVisible (true);
    setVisible (newDevice != nullptr);

    device = newDevice;

    statusPage.setDevice (newDevice);
    signalPage.setDevice (newDevice);
    signalPage.refresh();
    upmixPage.setDevice (newDevice);
    downmixPage.setDevice (newDevice);
    presetPage.setDevice (newDevice);
    presetPage.refresh();
    setupPage.setDevice (newDevice);
}
