#include "view/InventoryComponent.h"

#include "look/RemoteColours.h"
#include "look/TableRows.h"
#include "view/CsvExport.h"

#include <algorithm>

InventoryComponent::InventoryComponent (UserDialogs& d, juce::ValueTree tree, std::function<std::vector<InventoryRow>()> collect)
    : dialogs (d), registryTree (std::move (tree)), collectRows (std::move (collect))
{
    search.setTextToShowWhenEmpty ("Search", juce::Colours::grey);
    search.setTooltip ("Devices whose row holds every word typed, in any column");
    search.onTextChange = [this] { arrange(); };
    search.onEscapeKey = [this] { search.clear(); arrange(); };
    addAndMakeVisible (search);

    exportButton.setTooltip ("Writes the table as shown to a CSV file");
    exportButton.onClick = [this] { exportShown(); };
    addAndMakeVisible (exportButton);

    const auto names = InventoryRow::columnNames();
    const int widths[] = { 150, 80, 120, 105, 130, 70, 70, 120, 130, 140 };
    auto& header = table.getHeader();

    for (int c = 0; c < InventoryRow::numColumns; ++c)
        header.addColumn (names[c], c + 1, widths[c], 40, -1, juce::TableHeaderComponent::defaultFlags);

    header.setSortColumnId (sortColumn + 1, sortAscending);
    table.setColour (juce::ListBox::outlineColourId, RemoteColours::grey);
    table.setOutlineThickness (1);
    addAndMakeVisible (table);

    status.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (status);

    registryTree.addListener (this);
    refresh();
}

InventoryComponent::~InventoryComponent()
{
    registryTree.removeListener (this);
}

void InventoryComponent::timerCallback()
{
    stopTimer();
    refresh();
}

void InventoryComponent::refresh()
{
    stopTimer();
    rows = collectRows != nullptr ? collectRows() : std::vector<InventoryRow>();
    arrange();
}

void InventoryComponent::setSearchText (const juce::String& text)
{
    search.setText (text, true);
    arrange();
}

void InventoryComponent::sortBy (int column, bool ascending)
{
    // The header tells the table later, on a message of its own: sort now.
    table.getHeader().setSortColumnId (column + 1, ascending);
    sortOrderChanged (column + 1, ascending);
}

void InventoryComponent::sortOrderChanged (int newSortColumnId, bool isForwards)
{
    sortColumn = juce::jlimit (0, InventoryRow::numColumns - 1, newSortColumnId - 1);
    sortAscending = isForwards;
    arrange();
}

void InventoryComponent::arrange()
{
    std::vector<std::string> words;

    for (const auto& w : juce::StringArray::fromTokens (search.getText().toLowerCase(), " \t", "\""))
        if (w.unquoted().isNotEmpty())
            words.push_back (w.unquoted().toStdString());

    shown.clear();

    for (int i = 0; i < (int) rows.size(); ++i)
        if (std::all_of (words.begin(), words.end(), [&] (const std::string& w) { return rows[(size_t) i].searchText.find (w) != std::string::npos; }))
            shown.push_back (i);

    // Numbers inside texts compare as numbers: 10.0.0.9 before 10.0.0.10, 1.4.7 before 1.10.0.
    std::stable_sort (shown.begin(), shown.end(), [this] (int a, int b) {
        const auto order = rows[(size_t) a].cells[sortColumn].compareNatural (rows[(size_t) b].cells[sortColumn]);
        return sortAscending ? order < 0 : order > 0;
    });

    table.updateContent();
    table.repaint();

    status.setText (juce::String ((int) shown.size()) + " of " + juce::String ((int) rows.size()) + " devices shown",
                    juce::dontSendNotification);
}

std::vector<juce::StringArray> InventoryComponent::getShownRows() const
{
    std::vector<juce::StringArray> result;

    for (auto i : shown)
        result.push_back (rows[(size_t) i].cells);

    return result;
}

//==============================================================================
int InventoryComponent::getNumRows()
{
    return (int) shown.size();
}

void InventoryComponent::paintRowBackground (juce::Graphics& g, int row, int, int, bool selected)
{
    TableRows::paintBackground (g, row, selected);
}

void InventoryComponent::paintCell (juce::Graphics& g, int row, int column, int width, int height, bool)
{
    if (! juce::isPositiveAndBelow (row, (int) shown.size()))
        return;

    const auto& r = rows[(size_t) shown[(size_t) row]];
    const bool emphasised = r.wantsAttention && column - 1 == InventoryRow::state;

    TableRows::paintCell (g, r.cells[column - 1], width, height, emphasised);
}

void InventoryComponent::cellDoubleClicked (int row, int, const juce::MouseEvent&)
{
    returnKeyPressed (row);
}

void InventoryComponent::returnKeyPressed (int row)
{
    if (onOpen != nullptr && juce::isPositiveAndBelow (row, (int) shown.size()))
        onOpen (rows[(size_t) shown[(size_t) row]].cells[InventoryRow::macAddress]);
}

//==============================================================================
void InventoryComponent::exportShown()
{
    juce::Component::SafePointer<InventoryComponent> self (this);
    CsvExport::askAndWrite (
        dialogs, "Inventory.csv", [self] { return self != nullptr; }, [self] { return std::make_pair (InventoryRow::columnNames(), self->getShownRows()); });
}

bool InventoryComponent::writeCsv (const juce::File& file)
{
    return CsvExport::write (dialogs, file, InventoryRow::columnNames(), getShownRows());
}

//==============================================================================
void InventoryComponent::paint (juce::Graphics& g)
{
    g.fillAll (RemoteColours::navy);
}

void InventoryComponent::resized()
{
    auto area = getLocalBounds().reduced (6);
    auto bar = area.removeFromTop (24);
    area.removeFromTop (6);

    exportButton.setBounds (bar.removeFromRight (80));
    bar.removeFromRight (8);
    search.setBounds (bar.removeFromLeft (juce::jmin (360, bar.getWidth())));

    status.setBounds (area.removeFromBottom (22));
    table.setBounds (area);
}
