#include "editors/RestrictedLabel.h"

RestrictedLabel::RestrictedLabel (const juce::String& allowed)
    : Label ({}, {}),
      allowedCharacters (allowed)
{
}

RestrictedLabel::~RestrictedLabel() = default;

juce::TextEditor* RestrictedLabel::createEditorComponent()
{
    auto* textEditor = Label::createEditorComponent();
    textEditor->setInputRestrictions (maximumLength, allowedCharacters);
    return textEditor;
}
