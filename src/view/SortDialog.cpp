#include "view/SortDialog.h"

#include "look/RemoteLookAndFeel.h"
#include "registry/DeviceIds.h"
#include "view/SortTerms.h"
#include "base/SplitCamelCase.h"

using namespace DeviceIds;

namespace
{
constexpr int allItemId = 1;
constexpr int firstNameItemId = 2;
constexpr int textX = 24;
constexpr int minRowsShown = 4;

juce::Font rowFont()
{
    return juce::Font ((float) SortDialog::rowHeight * 0.75f);
}
}

//==============================================================================
SortDialog::SortDialog()
    : lookAndFeel (std::make_unique<RemoteLookAndFeel>())
{
    setName ("sort");
    setLookAndFeel (lookAndFeel.get());

    filterList = std::make_unique<FilterList>();
    addAndMakeVisible (*filterList);
    addAndMakeVisible (comboBox);
    comboBox.addListener (this);

    comboBox.setColour (juce::ComboBox::textColourId, juce::Colour (0xff000000));
    comboBox.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xff000000));
    comboBox.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xffffffff));
    comboBox.setJustificationType (juce::Justification::centredLeft);
    comboBox.setSize (minWidth, comboHeight);
    comboBox.setTooltip ("The property this grouping groups the devices by");

    allButton.setTooltip ("Show the devices of every value");
    noneButton.setTooltip ("Hide the devices of every value");

    for (auto* b : { &allButton, &noneButton })
    {
        b->setColour (juce::TextButton::buttonColourId, juce::Colour (0xffffffff));
        b->setColour (juce::TextButton::textColourOffId, juce::Colour (0xff000000));
        b->addListener (this);
        addChildComponent (b);
    }
}

SortDialog::~SortDialog()
{
    if (listenedTo != nullptr)
        listenedTo->removeListener (this);

    comboBox.removeListener (this);
    allButton.removeListener (this);
    noneButton.removeListener (this);
    setLookAndFeel (nullptr);
}

void SortDialog::showTerm (SortTerm& t)
{
    term = &t;
    names = t.getOwner().availableTypes (t.getIndex());

    if (listenedTo != &t.getOwner())
    {
        if (listenedTo != nullptr)
            listenedTo->removeListener (this);

        listenedTo = &t.getOwner();
        listenedTo->addListener (this);
    }

    comboBox.clear (juce::dontSendNotification);
    comboBox.addItem (allText, allItemId);

    if (names.size() < 2)
    {
        comboBox.setSelectedId (allItemId, juce::dontSendNotification);
        comboBox.setEnabled (false);
    }
    else
    {
        for (int i = 0; i < names.size(); ++i)
            comboBox.addItem (splitCamelCase (names[i].toString()), i + firstNameItemId);

        const auto current = names.indexOf (t.getFilterType());
        comboBox.setSelectedId (current >= 0 ? current + firstNameItemId : allItemId, juce::dontSendNotification);
        comboBox.setEnabled (true);
    }

    filterList->setTerm (&t);

    const auto numEntries = t.getNumEntries();
    int width = minWidth;

    for (int i = 0; i < numEntries; ++i)
        width = juce::jmax (width, FilterList::widthNeededFor (t.getEntry (i)[Name].toString()));

    const auto fullHeight = getListTop() + rowHeight * numEntries;
    const auto height = juce::jmin (fullHeight, juce::jmax (maximumHeight, getListTop() + rowHeight * minRowsShown));

    // A list that scrolls needs room for its scroll bar beside the names.
    if (height < fullHeight)
        width += filterList->getViewport()->getScrollBarThickness();

    allButton.setVisible (numEntries > 0);
    noneButton.setVisible (numEntries > 0);
    setSize (juce::jmin (width, maxWidth), height);
    resized();
}

int SortDialog::getListTop() const noexcept
{
    const auto underBox = comboHeight + 4;
    return term != nullptr && term->getNumEntries() > 0 ? underBox + buttonRowHeight : underBox;
}

void SortDialog::buttonClicked (juce::Button* button)
{
    if (term == nullptr)
        return;

    if (button == &allButton)
        term->setAllFiltersEnabled (true);
    else if (button == &noneButton)
        term->setAllFiltersEnabled (false);
}

void SortDialog::comboBoxChanged (juce::ComboBox*)
{
    if (term == nullptr)
        return;

    // The item id names the property, so a name that holds a blank is found as well.
    const auto index = comboBox.getSelectedId() - firstNameItemId;
    const auto type = juce::isPositiveAndBelow (index, names.size()) ? names[index] : juce::Identifier (allText);

    term->setFilterType (type, true);
    showTerm (*term);
}

void SortDialog::sortTermChanged (int termIndex, SortTerm&)
{
    // A change of a term resets the later ones and may change the names they offer.
    if (term != nullptr && termIndex <= term->getIndex())
        showTerm (*term);
}

void SortDialog::resized()
{
    comboBox.setBounds (0, 2, getWidth(), comboHeight);

    const auto half = getWidth() / 2;
    allButton.setBounds (1, comboHeight + 5, half - 2, buttonRowHeight - 3);
    noneButton.setBounds (half + 1, comboHeight + 5, getWidth() - half - 2, buttonRowHeight - 3);

    filterList->setBounds (0, getListTop(), getWidth(), getHeight() - getListTop());
}

bool SortDialog::keyPressed (const juce::KeyPress&)
{
    dismiss();
    return true;
}

void SortDialog::inputAttemptWhenModal()
{
    dismiss();
}

void SortDialog::dismiss()
{
    removeFromDesktop();
    exitModalState (0);
}

//==============================================================================
SortDialog::FilterList::FilterList()
    : juce::ListBox ({}, nullptr)
{
    setModel (this);
    setMultipleSelectionEnabled (true);
    setClickingTogglesRowSelection (true);
    setRowHeight (SortDialog::rowHeight);
    getViewport()->setScrollBarThickness (8);
    setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff808080));
}

SortDialog::FilterList::~FilterList()
{
    setModel (nullptr);
}

void SortDialog::FilterList::setTerm (SortTerm* t)
{
    const juce::ScopedValueSetter<bool> setup (settingUp, true);

    term = t;
    updateContent();
    deselectAllRows();

    for (int row = 0; row < getNumRows(); ++row)
        if ((bool) term->getEntry (row)[Enabled])
            selectRow (row, true, false);

    updateContent();
}

int SortDialog::FilterList::widthNeededFor (const juce::String& name)
{
    return textX + (int) std::ceil (rowFont().getStringWidthFloat (name)) + 6;
}

bool SortDialog::FilterList::isRowCut (int row)
{
    if (term == nullptr || ! juce::isPositiveAndBelow (row, term->getNumEntries()))
        return false;

    return widthNeededFor (term->getEntry (row)[Name].toString()) > getVisibleRowWidth();
}

juce::String SortDialog::FilterList::getTooltipForRow (int row)
{
    return isRowCut (row) ? term->getEntry (row)[Name].toString() : juce::String();
}

int SortDialog::FilterList::getNumRows()
{
    return term != nullptr ? term->getNumEntries() : 0;
}

void SortDialog::FilterList::selectedRowsChanged (int)
{
    if (settingUp || term == nullptr)
        return;

    // Each switch makes the dialog show the term afresh, which re-selects the rows from the
    // entries: the rows the user changed are collected before the first switch.
    juce::Array<int> changedRows;

    for (int row = 0; row < getNumRows(); ++row)
        if (isRowSelected (row) != (bool) term->getEntry (row)[Enabled])
            changedRows.add (row);

    for (auto row : changedRows)
        term->setFilterEnabled (row, ! (bool) term->getEntry (row)[Enabled]);
}

void SortDialog::FilterList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowSelected)
{
    if (term == nullptr || ! juce::isPositiveAndBelow (row, term->getNumEntries()))
        return;

    g.fillAll (juce::Colour (rowSelected ? 0xffffffff : 0xfff3f3f3));

    g.setColour (juce::Colour (0xffd3d3d3));
    g.fillRect (0, height - 1, width, 1);

    const juce::Colour colour (rowSelected ? 0xff000000 : 0xff808080);
    g.setColour (colour);
    g.setFont (rowFont());
    g.drawText (term->getEntry (row)[Name].toString(), textX, 0, width - textX - 2, height, juce::Justification::centredLeft, true);

    juce::Path mark;

    if (rowSelected)
    {
        mark.startNewSubPath (1.5f, 3.0f);
        mark.lineTo (3.0f, 6.0f);
        mark.lineTo (6.0f, 1.0f);
    }
    else
    {
        mark.startNewSubPath (2.0f, 2.0f);
        mark.lineTo (7.0f, 7.0f);
        mark.startNewSubPath (2.0f, 7.0f);
        mark.lineTo (7.0f, 2.0f);
    }

    const auto scale = (float) (height - 8) / 9.0f;
    g.strokePath (mark,
                  juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt),
                  juce::AffineTransform::scale (scale).translated (6.0f, 4.0f));
}
