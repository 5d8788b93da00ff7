#include "app/AddDeviceDialog.h"

AddDeviceDialog::AddDeviceDialog()
    : Component ("AddDeviceDialog")
{
    ipAddress = std::make_unique<IPAddressComponent>();
    ipAddress->setListener (this);
    addAndMakeVisible (ipAddress.get());

    addButton = std::make_unique<juce::TextButton> ("Add");
    addButton->setEnabled (false);
    addButton->addListener (this);
    addAndMakeVisible (addButton.get());

    cancelButton = std::make_unique<juce::TextButton> ("Cancel");
    cancelButton->addListener (this);
    addAndMakeVisible (cancelButton.get());

    // The dialog takes the focus first and hands it to the first octet.
    setWantsKeyboardFocus (true);
    setSize (300, 90);
}

AddDeviceDialog::~AddDeviceDialog()
{
    ipAddress->setListener (nullptr);
    addButton->removeListener (this);
    cancelButton->removeListener (this);
}

void AddDeviceDialog::resized()
{
    ipAddress->setBounds (20, 20, getWidth() - 40, 20);
    addButton->setBounds (getWidth() - 80, getHeight() - 30, 60, 24);
    cancelButton->setBounds (20, getHeight() - 30, 100, 24);
}

void AddDeviceDialog::focusGained (FocusChangeType)
{
    ipAddress->startEditing();
}

void AddDeviceDialog::ipAddressValidityChanged (bool allValid)
{
    addButton->setEnabled (allValid);
}

void AddDeviceDialog::buttonClicked (juce::Button* button)
{
    if (button == addButton.get())
        closeWithResult (1);
    else if (button == cancelButton.get())
        closeWithResult (0);
}

void AddDeviceDialog::closeWithResult (int result)
{
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (result);
}
