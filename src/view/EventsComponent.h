#pragma once

#include "look/JuceGui.h"
#include "view/ActiveDevices.h"
#include "view/EventFilter.h"

#include <memory>

class UserDialogs;

/** The "Events" window's content: the event log's entries newest first, filtered, or the
    devices that want attention now ("Active"); either list can be exported as CSV.

    The entries come as snapshots from the log's reader (setSnapshot); filtering and sorting
    happen here, on indexes into the snapshot, never on a copy of the registry. What the
    registry says about the devices comes through the two functions given.
*/
class EventsComponent : public juce::Component,
                        private juce::TableListBoxModel,
                        private juce::Timer
{
public:
    struct Sources
    {
        /** The MAC texts of the devices selected in the device list. */
        std::function<juce::StringArray()> selectedMacs;

        /** The devices offline or in alarm now. */
        std::function<std::vector<ActiveDevice>()> activeDevices;
    };

    enum class Mode
    {
        events,
        active
    };

    EventsComponent (UserDialogs& dialogs, Sources sources);
    ~EventsComponent() override;

    /** A new reading of the log's files. Returns the reading it replaces, so that the caller
        can let it go elsewhere: freeing a month of entries would hold the message thread.
    */
    std::shared_ptr<const EventLogReader::Result> setSnapshot (std::shared_ptr<const EventLogReader::Result> snapshot);

    void setMode (Mode mode);
    Mode getMode() const noexcept { return mode; }

    /** The filter as the controls set it; changing it refilters at once. */
    const EventFilter& getFilter() const noexcept { return filter; }
    void setFilter (const EventFilter& newFilter);

    /** The rows as shown, each as its cells' texts (what "Export..." writes after the header). */
    std::vector<juce::StringArray> getShownRows() const;
    juce::StringArray getHeader() const;

    /** The text of the line under the list. */
    juce::String getStatusText() const { return status.getText(); }

    /** Asks for a file and writes the list there as CSV. */
    void exportShown();

    /** Writes the list as CSV to the file; false (and a box) when that failed. */
    bool writeCsv (const juce::File& file);

    juce::TableListBox& getTable() noexcept { return table; }
    juce::TextEditor& getSearchBox() noexcept { return search; }

    /** The time as the list shows it: "2026-12-16 16:04:13". */
    static juce::String formatTime (juce::Time time);

    void resized() override;
    void paint (juce::Graphics& g) override;

    static constexpr int toolbarHeight = 34, statusHeight = 22;

private:
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int column, int width, int height, bool selected) override;
    void timerCallback() override;

    void refilter();
    void refreshActive();
    void updateStatus();
    void setUpColumns();
    juce::StringArray cellsOf (int row) const;
    bool isFaultRow (int row) const;

    UserDialogs& dialogs;
    Sources sources;
    Mode mode = Mode::events;
    EventFilter filter;

    std::shared_ptr<const EventLogReader::Result> snapshot;
    std::vector<int> shown;
    std::vector<ActiveDevice> active;
    juce::StringArray activeKey;
    int snapshotNumber = 0, activeDatedFrom = -1;
    juce::StringArray lastSelected;

    juce::TextButton eventsButton { "Events" }, activeButton { "Active" }, exportButton { "Export..." };
    juce::ToggleButton selectedOnly { "Selected devices only" }, faultsOnly { "Faults only" };
    juce::ComboBox dayRange;
    juce::TextEditor search;
    juce::TableListBox table { {}, this };
    juce::Label status;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EventsComponent)
};
