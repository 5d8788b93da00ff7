#pragma once

#include "editors/ImageTextButton.h"
#include "editors/RestrictedLabel.h"
#include "editors/w9/W9Page.h"

#include <array>

/** The "Presets" page: the processor's eight presets, each with its name (editable), a GET
    button that recalls it (parameter 768), a SET button that stores the current settings into
    it (769) and the general-purpose input that recalls it (770 to 777).

    A GPI drives one preset only: giving it to a preset takes it from any other, and then all
    eight assignments are written, in order. A refresh leaves alone a name the user is typing
    and skips itself while a modal component (an open selector menu) is up.

    Until the device's names and assignments have been read, and for one whose read was not
    answered, the name and the selector stay blank. The selectors can be changed only while all
    eight assignments are known, since a choice writes all eight.

    A name holds only the characters of nameCharacters, 15 at most: a key the editor refuses
    brings up a line under the name that says what a name may hold.
*/
class PresetComponent : public W9Page,
                        private juce::Button::Listener,
                        private juce::ComboBox::Listener,
                        private juce::Label::Listener
{
public:
    static constexpr int numPresets = 8;
    static constexpr int numGPIs = 7;
    static constexpr int recallParameter = 768;
    static constexpr int storeParameter = 769;

    /** The parameter of preset p's (1 to 8) GPI assignment. */
    static constexpr int assignmentParameter (int preset) noexcept { return storeParameter + preset; }

    /** What a name may be made of. */
    static const char* const nameCharacters;

    PresetComponent();
    ~PresetComponent() override;

    /** GPI of preset p (1 to 8): 0 for none, else 1 to 7. */
    int getAssignment (int preset) const { return assignments[(size_t) (preset - 1)]; }

    /** True when preset p's (1 to 8) assignment was answered by the last read. */
    bool isAssignmentRead (int preset) const { return assignmentsRead[(size_t) (preset - 1)]; }

    /** The line that says what a name may hold; visible after a refused key, while that name is
        being edited.
    */
    juce::Label& getNameRule() noexcept { return nameRule; }

    /** What the line says. */
    static juce::String nameRuleText();

    RestrictedLabel& getNameLabel (int preset) { return *names[preset - 1]; }
    ImageTextButton& getGetButton (int preset) { return *getButtons[preset - 1]; }
    ImageTextButton& getSetButton (int preset) { return *setButtons[preset - 1]; }
    juce::ComboBox& getSelector (int preset) { return *selectors[preset - 1]; }

private:
    Reader makeReader() const override;
    void show (const W9Readings&) override;
    bool canShowNow() const override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void labelTextChanged (juce::Label*) override;

    void editorHidden (juce::Label*, juce::TextEditor&) override;

    void rebuildSelectors();
    void writeAssignments();
    void showNameRule (RestrictedLabel& name);
    bool allAssignmentsRead() const;

    juce::OwnedArray<juce::ComboBox> selectors;
    juce::OwnedArray<ImageTextButton> getButtons;
    juce::OwnedArray<ImageTextButton> setButtons;
    juce::OwnedArray<RestrictedLabel> names;
    juce::OwnedArray<juce::ImageComponent> gpiIcons;
    std::array<juce::uint16, numPresets> assignments {};
    std::array<bool, numPresets> assignmentsRead {};

    /** The line under a name being typed, its words inside a margin (the W9 look draws a
        label's text from its very edge).
    */
    class NameRule : public juce::Label
    {
    public:
        void paint (juce::Graphics&) override;
    };

    NameRule nameRule;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetComponent)
};
