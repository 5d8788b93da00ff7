#pragma once

#include "app/NumericLabel.h"

/** Told whenever an octet of an IPAddressComponent is committed. */
class IPAddressComponentListener
{
public:
    /** allValid: all four fields hold numbers from 0 to 255. */
    virtual void ipAddressValidityChanged (bool allValid) = 0;

protected:
    ~IPAddressComponentListener() = default;
};

//==============================================================================
/** Four octet fields of an IPv4 address. A committed field that is not a number up to 255
    is cleared and edited again; a valid one passes the focus on to the next field.
*/
class IPAddressComponent : public juce::Component,
                           private juce::Label::Listener
{
public:
    IPAddressComponent();
    ~IPAddressComponent() override;

    /** The address as dotted decimal text, or empty text unless all four fields are valid. */
    juce::String getAddress() const;

    /** Shows an address: each dot-separated part of the text in its field, without a
        notification (a text that is no address, such as "---.---.---.---", shows as it is).
    */
    void setAddress (const juce::String& dottedText);

    /** The dialog that shows the fields; may be null. */
    void setListener (IPAddressComponentListener* newListener) { listener = newListener; }

    /** Gives the keyboard focus to the first field and opens its editor. */
    void startEditing();

    /** One octet field, 0 to 3. */
    NumericLabel& getField (int index) { return *fields[index]; }

    /** True when the text is a number from 0 to 255. */
    static bool isValidOctet (const juce::String& text);

    void resized() override;

private:
    void labelTextChanged (juce::Label* label) override;
    bool allFieldsValid() const;
    void editField (int index);

    juce::OwnedArray<NumericLabel> fields;
    IPAddressComponentListener* listener = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IPAddressComponent)
};
