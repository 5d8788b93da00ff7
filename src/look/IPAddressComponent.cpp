#include "look/IPAddressComponent.h"

namespace
{
constexpr int maxDigits = 3;

/** What may be typed into one octet's editor: digits, three at most. A "." (typed, or in a
    pasted address) is not kept here: the text up to it and after it goes to the component,
    which spreads it over the fields once the editor has finished inserting.
*/
class OctetFilter : public juce::TextEditor::InputFilter
{
public:
    OctetFilter (IPAddressComponent& o, int i) : owner (&o), index (i) {}

    juce::String filterNewText (juce::TextEditor& editor, const juce::String& newInput) override
    {
        const auto selected = editor.getHighlightedRegion();

        if (newInput.containsChar ('.'))
        {
            const auto whole = editor.getText().replaceSection (selected.getStart(), selected.getLength(), newInput);
            juce::Component::SafePointer<IPAddressComponent> safeOwner (owner);
            const int field = index;

            juce::MessageManager::callAsync ([safeOwner, field, whole] {
                if (safeOwner != nullptr)
                    safeOwner->enterFrom (field, whole);
            });

            return {};
        }

        const int room = maxDigits - (editor.getTotalNumChars() - selected.getLength());
        return newInput.retainCharacters ("0123456789").substring (0, juce::jmax (0, room));
    }

private:
    IPAddressComponent* owner;
    int index;
};
}

//==============================================================================
/** Return in a field commits it; then a complete address is entered. */
class IPAddressComponent::OctetKeys : public juce::KeyListener
{
public:
    explicit OctetKeys (IPAddressComponent& o) : owner (&o) {}

    bool keyPressed (const juce::KeyPress& key, juce::Component* editor) override
    {
        if (key != juce::KeyPress::returnKey)
            return false;

        // The editor would commit its text only from a message it posts, after whatever is
        // posted from here: the last part just typed would still be missing when the address
        // is looked at. It is committed now (which moves on, or edits a bad part again).
        if (auto* field = editor != nullptr ? dynamic_cast<NumericLabel*> (editor->getParentComponent()) : nullptr)
            if (field->isBeingEdited())
                field->hideEditor (false);

        juce::Component::SafePointer<IPAddressComponent> safeOwner (owner);

        juce::MessageManager::callAsync ([safeOwner] {
            if (safeOwner != nullptr && safeOwner->allFieldsValid() && safeOwner->listener != nullptr)
                safeOwner->listener->ipAddressEntered();
        });

        // Used up: the editor that had the key may be gone.
        return true;
    }

private:
    IPAddressComponent* owner;
};

IPAddressComponent::IPAddressComponent()
    : Component ("IP")
{
    octetKeys = std::make_unique<OctetKeys> (*this);
    const char* titles[] = { "First octet", "Second octet", "Third octet", "Fourth octet" };

    for (int i = 0; i < 4; ++i)
    {
        auto* field = fields.add (new NumericLabel());
        field->setText ({}, juce::dontSendNotification);
        field->setJustificationType (juce::Justification::centred);
        field->setEditable (true, false, false);
        field->setColour (juce::Label::backgroundColourId, juce::Colour (0xffffffff));
        field->setColour (juce::Label::textColourId, juce::Colour (0xff000000));
        field->addListener (this);
        field->setTitle (titles[fields.size() - 1]);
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

void IPAddressComponent::editorShown (juce::Label* label, juce::TextEditor& editor)
{
    const int index = fields.indexOf (static_cast<NumericLabel*> (label));

    if (index < 0)
        return;

    editor.setInputFilter (new OctetFilter (*this, index), true);
    editor.addKeyListener (octetKeys.get());
}

bool IPAddressComponent::checkField (int index)
{
    const auto text = fields[index]->getText();

    if (isValidOctet (text))
    {
        problem.clear();
        return true;
    }

    // The text stays, selected, so that the user sees what was wrong and types over it.
    problem = text.isEmpty() ? juce::String ("Each part is a number from 0 to 255.")
                             : text + " is too large: each part is 0 to 255.";
    editField (index);
    return false;
}

void IPAddressComponent::tellListener()
{
    if (listener != nullptr)
        listener->ipAddressValidityChanged (allFieldsValid());
}

void IPAddressComponent::labelTextChanged (juce::Label* label)
{
    const int index = fields.indexOf (static_cast<NumericLabel*> (label));

    if (index < 0)
        return;

    if (checkField (index) && index < fields.size() - 1)
        editField (index + 1);

    tellListener();
}

void IPAddressComponent::enterFrom (int index, const juce::String& text)
{
    if (! juce::isPositiveAndBelow (index, fields.size()))
        return;

    juce::StringArray parts;
    parts.addTokens (text, ".", {});

    // A "." typed into a full last field has nowhere to go.
    const int last = juce::jmin (index + parts.size() - 1, fields.size() - 1);

    for (int k = 0; index + k <= last; ++k)
    {
        auto* field = fields[index + k];

        if (field->isBeingEdited())
            field->hideEditor (true);

        field->setText (parts[k].retainCharacters ("0123456789").substring (0, maxDigits), juce::dontSendNotification);
    }

    for (int i = index; i < last; ++i)
    {
        if (! checkField (i))
        {
            tellListener();
            return;
        }
    }

    problem.clear();
    editField (last);

    // Carry on typing after what landed in the field, rather than over it.
    if (auto* editor = fields[last]->getCurrentTextEditor())
        editor->moveCaretToEnd();

    tellListener();
}
