#pragma once

#include "look/JuceGui.h"
#include "view/SortDialog.h"
#include "view/SortTerms.h"

/** The three sort-term controls of the main window: per term a label showing what it groups
    by and a small arrow button, both opening the sort dialog for that term.

    The widgets become children of the component given at construction (the main content),
    which places them with layOut(). Labels are named "0", "1", "2", as are the arrows.
*/
class SortTermControls : private SortTerms::Listener,
                         private juce::MouseListener,
                         private juce::Button::Listener
{
public:
    SortTermControls (juce::Component& parent, SortTerms& terms);
    ~SortTermControls() override;

    /** Places the controls for a content width: label i at (x0 + 134 i, 6, 130, 20) and its
        arrow at (x0 + 134 i + 114, 14, 11, 8), x0 being the larger of width - 400 and 118.
    */
    void layOut (int contentWidth);

    /** x0 of layOut: where the first control starts. */
    static int firstControlX (int contentWidth);

    /** Shows each term's grouping, or "N/A" (and no arrow) for a term that has fewer than
        two names to choose from.
    */
    void update();

    /** Opens the sort dialog for term i next to a control, when the term has a choice. */
    void openDialog (int termIndex, juce::Component& control);

    /** Takes the sort dialog off the desktop if it is shown. */
    void dismissDialog();

    juce::Label& getLabel (int termIndex) { return *labels[termIndex]; }
    juce::ArrowButton& getArrow (int termIndex) { return *arrows[termIndex]; }
    SortDialog& getDialog() noexcept { return dialog; }

private:
    void sortTermChanged (int termIndex, SortTerm& term) override;
    void mouseUp (const juce::MouseEvent&) override;
    void buttonClicked (juce::Button*) override;

    SortTerms& terms;
    juce::OwnedArray<juce::Label> labels;
    juce::OwnedArray<juce::ArrowButton> arrows;
    SortDialog dialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SortTermControls)
};
