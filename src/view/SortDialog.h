#pragma once

#include "look/JuceGui.h"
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
                   private juce::Button::Listener,
                   private SortTerms::Listener
{
public:
    class FilterList;

    SortDialog();
    ~SortDialog() override;

    /** Fills the dialog for a term and sizes it: at least 130 wide and wide enough for its
        longest value up to maxWidth; below the property box the "All" and "None" buttons and
        one 20-pixel row per value, the list scrolling where the dialog would be taller than
        the height allowed (setMaximumHeight).
    */
    void showTerm (SortTerm& term);

    /** The most the dialog may grow downwards, so that it stays on the screen; at least
        room for a few rows is always kept.
    */
    void setMaximumHeight (int height) noexcept { maximumHeight = height; }

    static constexpr int minWidth = 130, maxWidth = 300;
    static constexpr int comboHeight = 19, buttonRowHeight = 22, rowHeight = 20;

    /** Where the list of values starts: under the box, and under the buttons when there are values. */
    int getListTop() const noexcept;

    /** The term shown, or null. */
    SortTerm* getTerm() const noexcept { return term; }

    juce::ComboBox& getComboBox() noexcept { return comboBox; }
    FilterList& getFilterList() noexcept { return *filterList; }
    juce::TextButton& getAllButton() noexcept { return allButton; }
    juce::TextButton& getNoneButton() noexcept { return noneButton; }

    /** Takes the dialog off the desktop and ends its modal state. */
    void dismiss();

    void comboBoxChanged (juce::ComboBox*) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void inputAttemptWhenModal() override;

private:
    void sortTermChanged (int termIndex, SortTerm&) override;
    void buttonClicked (juce::Button*) override;

    std::unique_ptr<RemoteLookAndFeel> lookAndFeel;
    std::unique_ptr<FilterList> filterList;
    juce::ComboBox comboBox;
    juce::TextButton allButton { "All" }, noneButton { "None" };
    int maximumHeight = 100000;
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
    juce::String getTooltipForRow (int row) override;

    /** The pixels a value's name needs, its tick included. */
    static int widthNeededFor (const juce::String& name);

    /** True when a row is too narrow for its name, which then shows in a tooltip. */
    bool isRowCut (int row);
    void selectedRowsChanged (int lastRowSelected) override;

private:
    SortTerm* term = nullptr;
    bool settingUp = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterList)
};
