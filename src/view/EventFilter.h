#pragma once

#include "registry/EventLogReader.h"

#include <set>
#include <vector>

/** What the Events list shows of the log's entries: the entries of the selected devices only,
    faults only, a range of days, and free text (every word must be found in the entry's
    name, address, MAC, type or message, in any case).
*/
struct EventFilter
{
    enum class Days
    {
        today,
        sinceYesterday,
        lastSevenDays,
        lastThirtyDays,
        all
    };

    bool faultsOnly = false;
    bool selectedOnly = false;
    std::set<juce::String> selectedMacs;
    Days days = Days::today;
    juce::String text;

    /** The first moment the day range takes in, seen from now (midnight local time). */
    juce::Time firstMoment (juce::Time now) const;

    /** The indexes of the records shown, in the records' own order (newest first). The log
        must be sorted newest first and indexed for search (EventLogReader::indexForSearch).
    */
    std::vector<int> apply (const EventLogReader::Result& log, juce::Time now) const;

    /** The day ranges' texts, in the order of Days. */
    static juce::StringArray dayRangeNames();
};
