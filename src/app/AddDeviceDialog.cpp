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

    for (auto* text : { &caption, &message })
    {
        text->setFont (juce::Font (13.0f));
        text->setBorderSize ({});
        text->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (text);
    }

    caption.setColour (juce::Label::textColourId, juce::Colours::white);
    message.setColour (juce::Label::textColourId, juce::Colour (0xffffe0a0));
    ipAddress->setTitle (caption.getText());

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
    caption.setBounds (20, 3, getWidth() - 40, 16);
    ipAddress->setBounds (20, 20, getWidth() - 40, 20);
    message.setBounds (20, 42, getWidth() - 40, 16);
    addButton->setBounds (getWidth() - 80, getHeight() - 30, 60, 24);
    cancelButton->setBounds (20, getHeight() - 30, 100, 24);
}

void AddDeviceDialog::focusGained (FocusChangeType)
{
    ipAddress->startEditing();
}

void AddDeviceDialog::parentHierarchyChanged()
{
    if (focusHandedOn || findParentComponentOfClass<juce::DialogWindow>() == nullptr)
        return;

    // The window is shown and takes the focus after its content is in place: the first
    // octet's turn comes once that is done.
    focusHandedOn = true;
    juce::Component::SafePointer<AddDeviceDialog> self (this);

    juce::MessageManager::callAsync ([self] {
        if (self != nullptr && self->isShowing())
            self->grabKeyboardFocus();
    });
}

void AddDeviceDialog::ipAddressValidityChanged (bool allValid)
{
    addButton->setEnabled (allValid);
    message.setText (ipAddress->getProblem(), juce::dontSendNotification);
    message.setTooltip (message.getText());
}

void AddDeviceDialog::ipAddressEntered()
{
    if (addButton->isEnabled())
        closeWithResult (1);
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
