#include "editors/w9/SignalComponent.h"

#include "BinaryData.h"

namespace
{
// clang-format off
    const char* const modeNames[SignalComponent::numModes] =
    {
        "Simple Upmix",
        "Simple Downmix",
        "Upmix with AutoDetect and CrossFade",
        "Downmix with AutoDetect and CrossFade",
        "Upmix + Downmix with AutoDetect and CrossFade",
        "Stand-Alone Upmix + Downmix",
    };
// clang-format on

bool isMode (int mode) noexcept { return mode >= 1 && mode <= SignalComponent::numModes; }
}

//==============================================================================
SignalComponent::SignalComponent()
    : W9Page (1000)
{
    for (int id = 1; id <= numModes; ++id)
        modeSelector.addItem (modeName (id), id);

    modeSelector.setBounds (160, 20, 300, 20);
    addAndMakeVisible (modeSelector);
    modeSelector.addListener (this);

    diagram.setImagePlacement (juce::RectanglePlacement::centred);
    diagram.setBounds (60, 70, 500, 300);
    addAndMakeVisible (diagram);
}

SignalComponent::~SignalComponent()
{
    stopRefreshing();
    modeSelector.removeListener (this);
}

juce::String SignalComponent::modeName (int m)
{
    return isMode (m) ? juce::String (modeNames[m - 1]) : juce::String();
}

juce::Image SignalComponent::diagramFor (int m)
{
    switch (m)
    {
        case 1: return juce::ImageCache::getFromMemory (BinaryData::SignalFlow1_png, BinaryData::SignalFlow1_pngSize);
        case 2: return juce::ImageCache::getFromMemory (BinaryData::SignalFlow2_png, BinaryData::SignalFlow2_pngSize);
        case 3: return juce::ImageCache::getFromMemory (BinaryData::SignalFlow3_png, BinaryData::SignalFlow3_pngSize);
        case 4: return juce::ImageCache::getFromMemory (BinaryData::SignalFlow4_png, BinaryData::SignalFlow4_pngSize);
        case 5: return juce::ImageCache::getFromMemory (BinaryData::SignalFlow5_png, BinaryData::SignalFlow5_pngSize);
        case 6: return juce::ImageCache::getFromMemory (BinaryData::SignalFlow6_png, BinaryData::SignalFlow6_pngSize);
        default: return {};
    }
}

void SignalComponent::showDiagram (int newMode)
{
    if (isMode (newMode))
        diagram.setImage (diagramFor (newMode));
}

//==============================================================================
void SignalComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &modeSelector)
        return;

    // Only a mode goes to the device: a cleared selector has nothing to say.
    const auto id = modeSelector.getSelectedId();

    if (! isMode (id))
        return;

    writeParameter (modeParameter, (float) id);
    mode = id;
    showDiagram (id);
}

W9Page::Reader SignalComponent::makeReader() const
{
    return [] (W9Device& device, W9Readings& readings) {
        readings.read (device, modeParameter);
        return true;
    };
}

void SignalComponent::show (const W9Readings& readings)
{
    const auto m = W9Device::toSelection (readings.get (modeParameter));

    // 0 is also what a failed read gives; a number that names no mode would clear the selector and
    // come back as a write of 0, so both leave the page as it is.
    if (! isMode (m) || m == mode)
        return;

    // With a notification: a mode changed on the device is written back to it once.
    mode = m;
    modeSelector.setSelectedId (m, juce::sendNotificationAsync);
    showDiagram (m);
}
