#pragma once

#include "look/IPAddressComponent.h"
#include "editors/LedComponent.h"
#include "editors/w9/W9Page.h"

/** The "Setup" page: the processor's input and output routing (parameters 1024 and 1025), its
    audio sync source (1026) and silence detection (518), chosen from lists; and, shown only, its
    network settings (DHCP 1029 and broadcast 1035 as lamps, address, subnet mask and MAC
    address) and its hardware and firmware versions.

    A value changed on the device is selected with a change notification, so the page writes it
    back once; a value that names no item empties its box and is not written back.
    The network and version fields are filled once, when a device is bound. Until the first
    refresh has come back, and for a value the device did not answer, a box stays empty and a
    lamp shows not read.
*/
class SetupComponent : public W9Page,
                       private juce::ComboBox::Listener,
                       private juce::Button::Listener
{
public:
    enum Selector
    {
        inputRouting,
        outputRouting,
        audioSync,
        silenceDetection,
        numSelectors
    };

    static constexpr int dhcpParameter = 1029;
    static constexpr int broadcastParameter = 1035;

    SetupComponent();
    ~SetupComponent() override;

    /** Binds the device, fills the network and version fields from it and refreshes once. */
    void setDevice (W9Device* newDevice) override;

    /** The parameter each selector writes. */
    static int parameterOf (Selector selector);

    juce::ComboBox& getSelector (Selector selector) { return *selectors[selector]; }
    const LedComponent& getDhcpLamp() const noexcept { return dhcpLamp; }
    const LedComponent& getBroadcastLamp() const noexcept { return broadcastLamp; }
    const IPAddressComponent& getIPAddress() const noexcept { return ipAddress; }
    const IPAddressComponent& getSubnetMask() const noexcept { return subnetMask; }
    const juce::Label& getMacAddress() const noexcept { return macAddress; }
    const juce::Label& getHardwareVersion() const noexcept { return hardwareVersion; }
    const juce::Label& getFirmwareVersion() const noexcept { return firmwareVersion; }
    juce::Button& getNetworkSettingsButton() noexcept { return networkSettings; }

    void resized() override;

private:
    Reader makeReader() const override;
    void show (const W9Readings&) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;
    void showNetworkAndVersions (const W9Device&);

    juce::OwnedArray<juce::ComboBox> selectors;
    LedComponent dhcpLamp, broadcastLamp;
    IPAddressComponent ipAddress, subnetMask;
    juce::Label macAddress { "Mac Address", " - " };
    juce::Label hardwareVersion { "HardwareVersion", {} };
    juce::Label firmwareVersion { "HardwareVersion", {} };
    juce::DrawableButton networkSettings { "addDevice", juce::DrawableButton::ImageRaw };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SetupComponent)
};
