#include "view/EventsComponent.h"

#include "look/RemoteColours.h"
#include "look/TableRows.h"
#include "view/CsvExport.h"

namespace
{
enum EventColumns
{
    timeColumn = 1,
    deviceColumn,
    addressColumn,
    macColumn,
    levelColumn,
    messageColumn
};

enum ActiveColumns
{
    activeDeviceColumn = 1,
    activeAddressColumn,
    activeMacColumn,
    stateColumn,
    sinceColumn
};
}

//==============================================================================
EventsComponent::EventsComponent (UserDialogs& d, Sources s)
    : dialogs (d), sources (std::move (s))
{
    for (auto* button : { &eventsButton, &activeButton })
    {
        button->setClickingTogglesState (true);
        button->setRadioGroupId (1);
        button->setColour (juce::TextButton::buttonOnColourId, RemoteColours::blue);
        addAndMakeVisible (*button);
    }

    eventsButton.setToggleState (true, juce::dontSendNotification);
    eventsButton.onClick = [this] { if (eventsButton.getToggleState()) setMode (Mode::events); };
    activeButton.onClick = [this] { if (activeButton.getToggleState()) setMode (Mode::active); };
    activeButton.setTooltip ("Every device offline or in alarm now, most recent first");

    selectedOnly.setTooltip ("Only the entries of the devices selected in the device list");
    faultsOnly.setTooltip ("Only faults: devices going offline, alarms, failed updates");

    for (auto* toggle : { &selectedOnly, &faultsOnly })
    {
        toggle->onClick = [this] {
            auto f = filter;
            f.selectedOnly = selectedOnly.getToggleState();
            f.faultsOnly = faultsOnly.getToggleState();
            setFilter (f);
        };
        addAndMakeVisible (*toggle);
    }

    dayRange.addItemList (EventFilter::dayRangeNames(), 1);
    dayRange.setSelectedItemIndex (0, juce::dontSendNotification);
    dayRange.onChange = [this] {
        auto f = filter;
        f.days = (EventFilter::Days) juce::jmax (0, dayRange.getSelectedItemIndex());
        setFilter (f);
    };
    addAndMakeVisible (dayRange);

    search.setTextToShowWhenEmpty ("Search", juce::Colours::grey);
    search.setTooltip ("Entries whose device name, address, MAC or message holds every word typed");
    search.onTextChange = [this] {
        auto f = filter;
        f.text = search.getText();
        setFilter (f);
    };
    search.onEscapeKey = [this] { search.clear(); search.onTextChange(); };
    addAndMakeVisible (search);

    exportButton.setTooltip ("Writes the list as shown to a CSV file");
    exportButton.onClick = [this] { exportShown(); };
    addAndMakeVisible (exportButton);

    table.setColour (juce::ListBox::outlineColourId, RemoteColours::grey);
    table.setOutlineThickness (1);
    table.setMultipleSelectionEnabled (true);
    addAndMakeVisible (table);

    status.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (status);

    setUpColumns();
    updateStatus();
    startTimer (500);
}

EventsComponent::~EventsComponent()
{
    stopTimer();
}

//==============================================================================
juce::String EventsComponent::formatTime (juce::Time time)
{
    return time.formatted ("%Y-%m-%d %H:%M:%S");
}

std::shared_ptr<const EventLogReader::Result> EventsComponent::setSnapshot (std::shared_ptr<const EventLogReader::Result> newSnapshot)
{
    auto previous = std::exchange (snapshot, std::move (newSnapshot));
    ++snapshotNumber;
    refilter();

    if (mode == Mode::active)
        refreshActive();

    return previous;
}

void EventsComponent::setMode (Mode newMode)
{
    mode = newMode;
    eventsButton.setToggleState (mode == Mode::events, juce::dontSendNotification);
    activeButton.setToggleState (mode == Mode::active, juce::dontSendNotification);

    // The filters are the entries' own.
    for (juce::Component* c : { (juce::Component*) &selectedOnly, (juce::Component*) &faultsOnly,
                                (juce::Component*) &dayRange, (juce::Component*) &search })
        c->setEnabled (mode == Mode::events);

    setUpColumns();

    if (mode == Mode::active)
        refreshActive();
    else
        refilter();
}

void EventsComponent::setFilter (const EventFilter& newFilter)
{
    filter = newFilter;
    selectedOnly.setToggleState (filter.selectedOnly, juce::dontSendNotification);
    faultsOnly.setToggleState (filter.faultsOnly, juce::dontSendNotification);
    dayRange.setSelectedItemIndex ((int) filter.days, juce::dontSendNotification);

    if (search.getText() != filter.text)
        search.setText (filter.text, false);

    refilter();
}

void EventsComponent::refilter()
{
    if (filter.selectedOnly && sources.selectedMacs != nullptr)
    {
        lastSelected = sources.selectedMacs();
        filter.selectedMacs = std::set<juce::String> (lastSelected.begin(), lastSelected.end());
    }

    shown = snapshot != nullptr ? filter.apply (*snapshot, juce::Time::getCurrentTime()) : std::vector<int>();

    if (mode == Mode::events)
    {
        table.updateContent();
        table.repaint();
    }

    updateStatus();
}

void EventsComponent::refreshActive()
{
    auto now = sources.activeDevices != nullptr ? sources.activeDevices() : std::vector<ActiveDevice>();

    // Dating walks the log: only when the devices, their states or the log have changed.
    juce::StringArray key;

    for (const auto& d : now)
        key.add (d.macAddress + " " + d.state);

    if (key == activeKey && snapshotNumber == activeDatedFrom)
        return;

    activeKey = key;
    activeDatedFrom = snapshotNumber;
    active = std::move (now);

    if (snapshot != nullptr)
        ActiveDevices::dateFromLog (active, snapshot->records);

    if (mode == Mode::active)
    {
        table.updateContent();
        table.repaint();
    }

    updateStatus();
}

void EventsComponent::timerCallback()
{
    if (mode == Mode::active)
    {
        refreshActive();
        return;
    }

    // The selection in the device list and the calendar move on their own.
    const bool selectionMoved = filter.selectedOnly && sources.selectedMacs != nullptr && sources.selectedMacs() != lastSelected;
    const bool dayMoved = filter.days != EventFilter::Days::all && filter.firstMoment (juce::Time::getCurrentTime()) != filter.firstMoment (juce::Time::getCurrentTime() - juce::RelativeTime::seconds (0.5));

    if (selectionMoved || dayMoved)
        refilter();
}

void EventsComponent::updateStatus()
{
    juce::String text;

    if (mode == Mode::active)
    {
        text = active.empty() ? juce::String ("Every device is online with no alarm")
                              : juce::String ((int) active.size()) + (active.size() == 1 ? " device wants" : " devices want") + " attention";
    }
    else if (snapshot == nullptr)
    {
        text = "Reading the event log...";
    }
    else
    {
        text = juce::String ((int) shown.size()) + " of " + juce::String ((int) snapshot->records.size()) + " entries shown";

        if (! snapshot->unreadableFiles.isEmpty())
        {
            juce::StringArray names;

            for (const auto& f : snapshot->unreadableFiles)
                names.add (f.getFileName());

            text << "; left out, could not be read: " << names.joinIntoString (", ");
        }
    }

    status.setText (text, juce::dontSendNotification);
}

void EventsComponent::setUpColumns()
{
    auto& header = table.getHeader();
    header.removeAllColumns();
    const auto columnFlags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable;

    if (mode == Mode::events)
    {
        header.addColumn ("Time", timeColumn, 140, 60, -1, columnFlags);
        header.addColumn ("Device", deviceColumn, 150, 40, -1, columnFlags);
        header.addColumn ("Address", addressColumn, 105, 40, -1, columnFlags);
        header.addColumn ("MAC", macColumn, 130, 40, -1, columnFlags);
        header.addColumn ("Level", levelColumn, 50, 40, -1, columnFlags);
        header.addColumn ("Message", messageColumn, 330, 60, -1, columnFlags);
    }
    else
    {
        header.addColumn ("Device", activeDeviceColumn, 150, 40, -1, columnFlags);
        header.addColumn ("Address", activeAddressColumn, 105, 40, -1, columnFlags);
        header.addColumn ("MAC", activeMacColumn, 130, 40, -1, columnFlags);
        header.addColumn ("State", stateColumn, 270, 60, -1, columnFlags);
        header.addColumn ("Since", sinceColumn, 140, 60, -1, columnFlags);
    }

    table.updateContent();
}

//==============================================================================
int EventsComponent::getNumRows()
{
    return mode == Mode::events ? (int) shown.size() : (int) active.size();
}

juce::StringArray EventsComponent::getHeader() const
{
    auto& header = const_cast<juce::TableListBox&> (table).getHeader();
    juce::StringArray names;

    for (int i = 0; i < header.getNumColumns (true); ++i)
        names.add (header.getColumnName (header.getColumnIdOfIndex (i, true)));

    return names;
}

juce::StringArray EventsComponent::cellsOf (int row) const
{
    if (mode == Mode::events)
    {
        if (snapshot == nullptr || ! juce::isPositiveAndBelow (row, (int) shown.size()))
            return {};

        const auto& r = snapshot->records[(size_t) shown[(size_t) row]];
        return { formatTime (r.time), r.name, r.ipAddress, r.macAddress, r.level >= 2 ? "Fault" : "Event", r.message };
    }

    if (! juce::isPositiveAndBelow (row, (int) active.size()))
        return {};

    const auto& d = active[(size_t) row];
    return { d.name, d.ipAddress, d.macAddress, d.state, d.since == juce::Time() ? juce::String() : formatTime (d.since) };
}

bool EventsComponent::isFaultRow (int row) const
{
    if (mode == Mode::active)
        return true;

    return snapshot != nullptr && juce::isPositiveAndBelow (row, (int) shown.size()) && snapshot->records[(size_t) shown[(size_t) row]].level >= 2;
}

std::vector<juce::StringArray> EventsComponent::getShownRows() const
{
    std::vector<juce::StringArray> rows;
    const auto count = mode == Mode::events ? (int) shown.size() : (int) active.size();
    rows.reserve ((size_t) count);

    for (int row = 0; row < count; ++row)
        rows.push_back (cellsOf (row));

    return rows;
}

void EventsComponent::paintRowBackground (juce::Graphics& g, int row, int, int, bool selected)
{
    TableRows::paintBackground (g, row, selected);
}

void EventsComponent::paintCell (juce::Graphics& g, int row, int column, int width, int height, bool)
{
    const auto cells = cellsOf (row);

    if (! juce::isPositiveAndBelow (column - 1, cells.size()))
        return;

    const bool fault = isFaultRow (row);
    const bool emphasised = mode == Mode::events ? column == levelColumn || column == messageColumn : column == stateColumn;

    TableRows::paintCell (g, cells[column - 1], width, height, fault && emphasised);
}

//==============================================================================
void EventsComponent::exportShown()
{
    juce::Component::SafePointer<EventsComponent> self (this);
    CsvExport::askAndWrite (
        dialogs, mode == Mode::events ? "Events.csv" : "Active.csv", [self] { return self != nullptr; }, [self] { return std::make_pair (self->getHeader(), self->getShownRows()); });
}

bool EventsComponent::writeCsv (const juce::File& file)
{
    return CsvExport::write (dialogs, file, getHeader(), getShownRows());
}

//==============================================================================
void EventsComponent::paint (juce::Graphics& g)
{
    g.fillAll (RemoteColours::navy);
}

void EventsComponent::resized()
{
    auto area = getLocalBounds().reduced (6);
    auto bar = area.removeFromTop (toolbarHeight - 6);
    area.removeFromTop (4);

    eventsButton.setBounds (bar.removeFromLeft (64));
    activeButton.setBounds (bar.removeFromLeft (64));
    bar.removeFromLeft (10);
    exportButton.setBounds (bar.removeFromRight (80));
    bar.removeFromRight (8);
    selectedOnly.setBounds (bar.removeFromLeft (190));
    faultsOnly.setBounds (bar.removeFromLeft (115));
    dayRange.setBounds (bar.removeFromLeft (120).reduced (0, 2));
    bar.removeFromLeft (8);
    search.setBounds (bar.reduced (0, 2));

    status.setBounds (area.removeFromBottom (statusHeight));
    table.setBounds (area);
}
