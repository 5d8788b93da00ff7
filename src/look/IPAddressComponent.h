#pragma once

#include "look/NumericLabel.h"

/** Told whenever an octet of an IPAddressComponent is committed. */
class IPAddressComponentListener
{
public:
    /** allValid: all four fields hold numbers from 0 to 255. */
    virtual void ipAddressValidityChanged (bool allValid) = 0;

    /** Return was pressed in a field while all four fields are valid. */
    virtual void ipAddressEntered() {}

protected:
    ~IPAddressComponentListener() = default;
};

//==============================================================================
/** Four octet fields of an IPv4 address. A committed field that is not a number up to 255
    keeps its text, is edited again and getProblem says why; a valid one passes the focus on to
    the next field. A "." typed in a field, or an address typed or pasted whole, fills the
    fields in turn.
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

    /** Why the last committed field was not taken, as a sentence for the user, or empty. */
    juce::String getProblem() const { return problem; }

    /** Puts text typed or pasted into field index, where it met a ".", into the fields from
        that one on: one part per field, the caret in the field after the last ".".
    */
    void enterFrom (int index, const juce::String& text);

    /** True when the text is a number from 0 to 255. */
    static bool isValidOctet (const juce::String& text);

    void resized() override;

private:
    class OctetKeys;

    void labelTextChanged (juce::Label* label) override;
    void editorShown (juce::Label* label, juce::TextEditor& editor) override;
    bool allFieldsValid() const;
    void editField (int index);
    bool checkField (int index);
    void tellListener();

    juce::OwnedArray<NumericLabel> fields;
    IPAddressComponentListener* listener = nullptr;
    juce::String problem;
    std::unique_ptr<OctetKeys> octetKeys;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IPAddressComponent)
};
