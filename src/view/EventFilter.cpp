#include "view/EventFilter.h"

#include <algorithm>

juce::Time EventFilter::firstMoment (juce::Time now) const
{
    const juce::Time midnight (now.getYear(), now.getMonth(), now.getDayOfMonth(), 0, 0, 0, 0, true);

    switch (days)
    {
        case Days::today:
            return midnight;
        case Days::sinceYesterday:
            return midnight - juce::RelativeTime::days (1);
        case Days::lastSevenDays:
            return midnight - juce::RelativeTime::days (6);
        case Days::lastThirtyDays:
            return midnight - juce::RelativeTime::days (29);
        case Days::all:
            break;
    }

    return {};
}

std::vector<int> EventFilter::apply (const std::vector<EventLogReader::Record>& records, juce::Time now) const
{
    std::vector<std::string> words;

    for (const auto& word : juce::StringArray::fromTokens (text.toLowerCase(), " \t", "\""))
        if (word.isNotEmpty())
            words.push_back (word.unquoted().toStdString());

    // The records are newest first: the day range is where the older ones start.
    auto end = records.end();

    if (days != Days::all)
    {
        const auto first = firstMoment (now);
        end = std::partition_point (records.begin(), records.end(), [first] (const EventLogReader::Record& r) { return r.time >= first; });
    }

    std::vector<int> shown;

    for (auto it = records.begin(); it != end; ++it)
    {
        const auto& r = *it;

        if (faultsOnly && r.level < 2)
            continue;

        if (selectedOnly && selectedMacs.count (r.macAddress) == 0)
            continue;

        if (! std::all_of (words.begin(), words.end(), [&r] (const std::string& w) { return r.searchText.find (w) != std::string::npos; }))
            continue;

        shown.push_back ((int) (it - records.begin()));
    }

    return shown;
}

juce::StringArray EventFilter::dayRangeNames()
{
    return { "Today", "Since yesterday", "Last 7 days", "Last 30 days", "All days" };
}
