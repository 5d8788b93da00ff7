#include "editors/w9/SetupComponent.h"

namespace
{
// clang-format off
    const char* const routingNames[] =
    {
        "Stereo + 5.1(TV) (Left, Right, L, R, C, LFE, LS, RS)",
        "5.1(TV) + Stereo (L, R, C, LFE, LS, RS, Left, Right)",
        "Stereo + 5.1(Movie)(Left, Right, L, C, R, Ls, Rs, LFE)",
        "5.1(Movie) + Stereo(L, C, R, Ls, Rs, LFE, Left, Right)",
        "Stereo // 5.1(TV)(Left or L, Right or R, C, LFE, Ls, Rs)",
        "Stereo // 5.1(Movie)(Left or L, Right or C, R, Ls, Rs, LFE)",
    };

    const char* const syncNames[] = { "AES (pair 1)", "Internal Clock - SRC Enabled", "External Clock - SRC Enabled" };
    const char* const silenceNames[] = { "C", "Ls and Rs", "C + Ls and Rs" };

    struct SelectorContent
    {
        const char* name;
        int parameter;
        const char* const* items;
        int numItems;
    };

    const SelectorContent selectorContents[SetupComponent::numSelectors] =
    {
        { "Input Routing",  1024, routingNames, 6 },
        { "Output Routing", 1025, routingNames, 4 },   // the output has no combined layouts
        { "Audio Sync",     1026, syncNames,    3 },
        { "Silence_Detect", 518,  silenceNames, 3 },
    };
// clang-format on

/** On or the cross for a value as read; a value not answered shows as not read. */
void showLamp (LedComponent& lamp, std::optional<float> value)
{
    if (value.has_value())
        lamp.setState (W9Device::isOn (*value) ? LedComponent::on : LedComponent::fault);
    else
        lamp.showNotRead();
}
}

//==============================================================================
SetupComponent::SetupComponent()
    : W9Page (500)
{
    for (int s = 0; s < numSelectors; ++s)
    {
        auto& content = selectorContents[s];
        auto* box = selectors.add (new juce::ComboBox (content.name));

        for (int i = 0; i < content.numItems; ++i)
            box->addItem (content.items[i], i + 1);

        box->setBounds (204, 47 + 30 * s, 280, 20);
        addAndMakeVisible (box);
        box->addListener (this);
    }

    // Not read until the first refresh has come back.
    for (auto* lamp : { &dhcpLamp, &broadcastLamp })
    {
        lamp->showNotRead();
        addAndMakeVisible (*lamp);
    }

    // Shown only: the network settings are not changed from here.
    for (auto* address : { &ipAddress, &subnetMask })
    {
        for (int i = 0; i < 4; ++i)
            address->getField (i).setEditable (false);

        address->setAlpha (0.7f);
        addAndMakeVisible (*address);
    }

    macAddress.setJustificationType (juce::Justification::centred);
    macAddress.setColour (juce::Label::backgroundColourId, juce::Colours::white);
    macAddress.setColour (juce::Label::textColourId, juce::Colours::black);   // the look's labels write white
    addAndMakeVisible (macAddress);

    for (auto* version : { &hardwareVersion, &firmwareVersion })
    {
        version->setColour (juce::Label::textColourId, juce::Colours::white);
        version->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        version->setFont (juce::Font (12.5f, juce::Font::bold));
        version->setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (*version);
    }

    networkSettings.setBounds (535, 240, 60, 30);
    networkSettings.setTooltip ("Network Settings");
    networkSettings.addListener (this);
    addAndMakeVisible (networkSettings);
}

SetupComponent::~SetupComponent()
{
    stopRefreshing();
    networkSettings.removeListener (this);

    for (auto* box : selectors)
        box->removeListener (this);
}

int SetupComponent::parameterOf (Selector selector)
{
    return selectorContents[selector].parameter;
}

void SetupComponent::resized()
{
    networkSettings.setBounds (535, 160, 60, 30);
    ipAddress.setBounds (380, 210, 160, 18);
    subnetMask.setBounds (380, 240, 160, 18);
    macAddress.setBounds (380, 270, 157, 18);
    dhcpLamp.setBounds (204, 244, 11, 11);
    broadcastLamp.setBounds (204, 274, 11, 11);
    hardwareVersion.setBounds (198, 341, 60, 20);
    firmwareVersion.setBounds (198, 367, 60, 20);
}

//==============================================================================
void SetupComponent::setDevice (W9Device* newDevice)
{
    W9Page::setDevice (newDevice);

    if (newDevice != nullptr)
        showNetworkAndVersions (*newDevice);

    refresh();
}

void SetupComponent::showNetworkAndVersions (const W9Device& device)
{
    ipAddress.setAddress (device.getIPAddress());
    subnetMask.setAddress (device.getSubnetMask());
    macAddress.setText (device.getMacAddress(), juce::dontSendNotification);
    hardwareVersion.setText (ZVKDevice::versionText (device.getHardwareVersion()), juce::dontSendNotification);
    firmwareVersion.setText (ZVKDevice::versionText (device.getFirmwareVersion()), juce::dontSendNotification);
}

W9Page::Reader SetupComponent::makeReader() const
{
    return [] (W9Device& device, W9Readings& readings) {
        for (auto& content : selectorContents)
            readings.read (device, content.parameter);

        readings.read (device, dhcpParameter);
        readings.read (device, broadcastParameter);
        return true;
    };
}

void SetupComponent::show (const W9Readings& readings)
{
    // With a notification: a value changed on the device is written back to it once.
    for (int s = 0; s < numSelectors; ++s)
        selectors[s]->setSelectedId (W9Device::toSelection (readings.get (selectorContents[s].parameter)), juce::sendNotificationAsync);

    showLamp (dhcpLamp, readings.valueOf (dhcpParameter));
    showLamp (broadcastLamp, readings.valueOf (broadcastParameter));
}

//==============================================================================
void SetupComponent::comboBoxChanged (juce::ComboBox* box)
{
    const auto s = selectors.indexOf (box);

    if (s < 0)
        return;

    // A box left empty (a failed read, or a value that names none of its items) has no choice
    // to pass on: writing its 0 would give the device a setting it does not have.
    const auto id = box->getSelectedId();

    if (id < 1)
        return;

    writeParameter (selectorContents[s].parameter, (float) id);
}

void SetupComponent::buttonClicked (juce::Button*)
{
    // The network settings are shown only: the button has nothing to open.
}
