#pragma once

#include "look/IPAddressComponent.h"

/** The content of the "Add Device at IP Address" dialog: an address and the buttons "Add"
    (enabled only while all four octets are valid) and "Cancel". The enclosing dialog
    window ends with 1 for "Add" and 0 for "Cancel".
*/
class AddDeviceDialog : public juce::Component,
                        private juce::Button::Listener,
                        private IPAddressComponentListener
{
public:
    AddDeviceDialog();
    ~AddDeviceDialog() override;

    /** The entered address, or empty text unless it is complete. */
    juce::String getAddress() const { return ipAddress->getAddress(); }

    IPAddressComponent& getAddressComponent() { return *ipAddress; }
    juce::TextButton& getAddButton() { return *addButton; }
    juce::TextButton& getCancelButton() { return *cancelButton; }

    /** The caption above the fields and the line below them that says what is wrong. */
    juce::Label& getCaption() { return caption; }
    juce::Label& getMessage() { return message; }

    void resized() override;
    void focusGained (FocusChangeType cause) override;

    /** In a dialog window, the first octet takes the keyboard once the window is up: the window
        takes it when it opens, and the address should be typed without a click first.
    */
    void parentHierarchyChanged() override;

private:
    void buttonClicked (juce::Button* button) override;
    void ipAddressValidityChanged (bool allValid) override;
    void ipAddressEntered() override;
    void closeWithResult (int result);

    std::unique_ptr<IPAddressComponent> ipAddress;
    std::unique_ptr<juce::TextButton> addButton;
    std::unique_ptr<juce::TextButton> cancelButton;
    juce::Label caption { "Caption", "Device IP address:" };
    juce::Label message { "Message", {} };
    bool focusHandedOn = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AddDeviceDialog)
};
