#include "view/EventFilter.h"

#include <algorithm>
#include <functional>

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

std::vector<int> EventFilter::apply (const EventLogReader::Result& log, juce::Time now) const
{
    const auto& records = log.records;
    jassert (log.searchStart.size() == records.size());

    std::vector<std::string> words;

    for (const auto& word : juce::StringArray::fromTokens (text.toLowerCase(), " \t", "\""))
        if (word.unquoted().isNotEmpty())
            words.push_back (word.unquoted().toStdString());

    // The records are newest first: the day range ends where the older ones start.
    auto count = (int) records.size();

    if (days != Days::all)
    {
        const auto first = firstMoment (now);
        count = (int) (std::partition_point (records.begin(), records.end(), [first] (const EventLogReader::Record& r) { return r.time >= first; }) - records.begin());
    }

    // The selection as the log's device numbers.
    std::vector<bool> selection ((size_t) log.deviceMacs.size(), false);

    if (selectedOnly)
        for (int n = 0; n < log.deviceMacs.size(); ++n)
            selection[(size_t) n] = selectedMacs.count (log.deviceMacs[n]) != 0;

    const auto textOf = [&log] (int index) {
        const auto start = log.searchStart[(size_t) index];
        const auto end = (size_t) index + 1 < log.searchStart.size() ? log.searchStart[(size_t) index + 1] - 1 : log.searchText.size() - 1;
        return std::string_view (log.searchText.data() + start, end - start);
    };

    const auto passes = [&] (int index, size_t fromWord) {
        const auto& r = records[(size_t) index];

        if ((faultsOnly && r.level < 2) || (selectedOnly && ! selection[(size_t) log.deviceOf[(size_t) index]]))
            return false;

        const auto textView = textOf (index);
        return std::all_of (words.begin() + (long) fromWord, words.end(), [&textView] (const std::string& w) { return textView.find (w) != std::string_view::npos; });
    };

    std::vector<int> shown;

    if (words.empty() || count == 0)
    {
        for (int i = 0; i < count; ++i)
            if (passes (i, 0))
                shown.push_back (i);

        return shown;
    }

    // The first word is looked for once in the whole text; only the records it is found in
    // are looked at further. A record's text ends with a zero byte, so no match spans two.
    const auto& whole = log.searchText;
    const auto limit = (size_t) count < log.searchStart.size() ? log.searchStart[(size_t) count] : whole.size();
    const std::boyer_moore_horspool_searcher searcher (words[0].begin(), words[0].end());
    auto from = whole.begin();
    const auto end = whole.begin() + (long) limit;

    while (from < end)
    {
        const auto hit = std::search (from, end, searcher);

        if (hit == end)
            break;

        const auto offset = (size_t) (hit - whole.begin());
        const auto index = (int) (std::upper_bound (log.searchStart.begin(), log.searchStart.end(), offset) - log.searchStart.begin()) - 1;

        if (passes (index, 1))
            shown.push_back (index);

        // On to the next record: one match is enough.
        from = (size_t) index + 1 < log.searchStart.size() ? whole.begin() + (long) log.searchStart[(size_t) index + 1] : end;
    }

    return shown;
}

juce::StringArray EventFilter::dayRangeNames()
{
    return { "Today", "Since yesterday", "Last 7 days", "Last 30 days", "All days" };
}
