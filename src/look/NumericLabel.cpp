#include "look/NumericLabel.h"

juce::TextEditor* NumericLabel::createEditorComponent()
{
    auto* octetEditor = juce::Label::createEditorComponent();
    octetEditor->setInputRestrictions (3, "0123456789");
    return octetEditor;
}
