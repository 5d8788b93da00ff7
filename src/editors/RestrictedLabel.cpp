#include "editors/RestrictedLabel.h"

/** The framework's length and character restriction, which also says what it left out: a
    character dropped without a word looks like a key that did not register.
*/
class RestrictedLabel::Restriction : public juce::TextEditor::InputFilter
{
public:
    explicit Restriction (RestrictedLabel& l) : label (l) {}

    juce::String filterNewText (juce::TextEditor& editor, const juce::String& newInput) override
    {
        auto kept = newInput.retainCharacters (label.allowedCharacters);
        juce::String refused;

        const auto outside = newInput.removeCharacters (label.allowedCharacters);

        for (auto p = outside.getCharPointer(); ! p.isEmpty();)
            if (const auto c = p.getAndAdvance(); ! refused.containsChar (c))
                refused += juce::String::charToString (c);

        const auto room = juce::jmax (0, label.maximumLength - (editor.getTotalNumChars() - editor.getHighlightedRegion().getLength()));
        const auto wasFull = kept.length() > room;
        kept = kept.substring (0, room);

        if ((refused.isNotEmpty() || wasFull) && label.onInputRefused != nullptr)
            label.onInputRefused (refused, wasFull);

        return kept;
    }

private:
    RestrictedLabel& label;
};

RestrictedLabel::RestrictedLabel (const juce::String& allowed)
    : Label ({}, {}),
      allowedCharacters (allowed)
{
}

RestrictedLabel::~RestrictedLabel() = default;

juce::TextEditor* RestrictedLabel::createEditorComponent()
{
    auto* textEditor = Label::createEditorComponent();
    textEditor->setInputFilter (new Restriction (*this), true);
    return textEditor;
}
