#include "app/IPAddressComponent.h"

IPAddressComponent::IPAddressComponent()
    : Component ("IP")
{
    for (int i = 0; i < 4; ++i)
    {
        auto* field = fields.add (new NumericLabel());
        field->setText ({}, juce::dontSendNotification);
        field->setJustificationType (juce::Justification::centred);
        field->setEditable (true, false, false);
        field->setColour (juce::Label::backgroundColourId, juce::Colour (0xffffffff));
        field->setColour (juce::Label::textColourId, juce::Colour (0xff000000));
        field->addListener (this);
        addAndMakeVisible (field);
    }
}

IPAddressComponent::~IPAddressComponent()
{
    for (auto* field : fields)
        field->removeListener (this);
}

bool IPAddressComponent::isValidOctet (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789") && text.getIntValue() <= 255;
}

bool IPAddressComponent::allFieldsValid() const
{
    for (auto* field : fields)
        if (! isValidOctet (field->getText()))
            return false;

    return true;
}

juce::String IPAddressComponent::getAddress() const
{
    if (! allFieldsValid())
        return {};

    // The numbers, not the typed texts: "010" must not reach a parser that reads it as octal.
    juce::StringArray octets;

    for (auto* field : fields)
        octets.add (juce::String (field->getText().getIntValue()));

    return octets.joinIntoString (".");
}

void IPAddressComponent::setAddress (const juce::String& dottedText)
{
    const auto parts = juce::StringArray::fromTokens (dottedText, ".", {});

    for (int i = 0; i < fields.size(); ++i)
        fields[i]->setText (parts[i], juce::dontSendNotification);
}

void IPAddressComponent::startEditing()
{
    editField (0);
}

void IPAddressComponent::editField (int index)
{
    auto* field = fields[index];

    if (field->isShowing())
        field->grabKeyboardFocus();

    field->showEditor();
}

void IPAddressComponent::resized()
{
    const int q = getWidth() / 4;

    for (int i = 0; i < fields.size(); ++i)
        fields[i]->setBounds (i * q, 0, q - 4, getHeight());
}

void IPAddressComponent::labelTextChanged (juce::Label* label)
{
    const int index = fields.indexOf (static_cast<NumericLabel*> (label));

    if (index < 0)
        return;

    if (isValidOctet (label->getText()))
    {
        if (index < fields.size() - 1)
            editField (index + 1);
    }
    else
    {
        label->setText ({}, juce::dontSendNotification);
        editField (index);
    }

    if (listener != nullptr)
        listener->ipAddressValidityChanged (allFieldsValid());
}
