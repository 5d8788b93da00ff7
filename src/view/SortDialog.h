#pragma once

#include "app/JuceGui.h"
#include "view/SortTerms.h"

#include <memory>

class RemoteLookAndFeel;

/** The pop-up in which the user picks the property a sort term groups by and ticks the
    values to show. It closes on any key and on any click outside it.

    The terms can change while the dialog is open (a device coming online re-reads them), so
    the dialog shows its term afresh after every change of it.
*/
class SortDialog : public juce::Component,
                   public juce::ComboBox::Listener,
                   private SortTerms::Listener
{
public:
    class FilterList;

    SortDialog();
    ~SortDialog() override;

    /** Fills the dialog for a term and sizes it: 130 wide, one 20-pixel row per value below
        the property box.
    */
    void showTerm (SortTerm& term);

    /** The term shown, or null. */
    SortTerm* getTerm() const noexcept { return term; }

    juce::ComboBox& getComboBox() noexcept { return comboBox; }
    FilterList& getFilterList() noexcept { return *filterList; }

    /** Takes the dialog off the desktop and ends its modal state. */
    void dismiss();

    void comboBoxChanged (juce::ComboBox*) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void inputAttemptWhenModal() override;

private:
    void sortTermChanged (int termIndex, SortTerm&) override;

    std::unique_ptr<RemoteLookAndFeel> lookAndFeel;
    std::unique_ptr<FilterList> filterList;
    juce::ComboBox comboBox;
    SortTerm* term = nullptr;
    SortTerms* listenedTo = nullptr;
    juce::Array<juce::Identifier> names;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SortDialog)
};

//==============================================================================
/** The values of a term, one row each, selected when shown; clicking a row toggles it. */
class SortDialog::FilterList : public juce::ListBox,
                               public juce::ListBoxModel
{
public:
    FilterList();
    ~FilterList() override;

    /** Shows the term's entries, selecting exactly the enabled ones. */
    void setTerm (SortTerm* term);

    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void selectedRowsChanged (int lastRowSelected) override;

private:
    SortTerm* term = nullptr;
    bool settingUp = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterList)
};
