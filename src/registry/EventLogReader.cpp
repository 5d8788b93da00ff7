#include "registry/EventLogReader.h"

#include <algorithm>
#include <unordered_map>

namespace
{
int monthIndex (const juce::String& abbreviation)
{
    static const char* const months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

    for (int i = 0; i < 12; ++i)
        if (abbreviation == months[i])
            return i;

    return -1;
}

bool isNumber (const juce::String& text, int maxDigits)
{
    return text.isNotEmpty() && text.length() <= maxDigits && text.containsOnly ("0123456789");
}
}

//==============================================================================
juce::Array<juce::File> EventLogReader::findLogFiles (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, "RemoteLog_*.xml");

    struct ByName
    {
        static int compareElements (const juce::File& a, const juce::File& b) { return a.getFileName().compareNatural (b.getFileName()); }
    } byName;

    files.sort (byName);
    return files;
}

EventLogReader::Result EventLogReader::readFolder (const juce::File& folder)
{
    Result result;

    for (const auto& file : findLogFiles (folder))
        readFile (file, result);

    sortNewestFirst (result.records);
    indexForSearch (result);
    return result;
}

void EventLogReader::readFile (const juce::File& file, Result& result)
{
    // A file the log has only just created is empty: nothing to say about it.
    if (file.getSize() == 0)
        return;

    auto root = juce::parseXML (file);

    if (root == nullptr || ! root->hasTagName ("W9Log"))
    {
        result.unreadableFiles.add (file);
        return;
    }

    const auto firstOfThisFile = result.records.size();

    for (auto* device : root->getChildIterator())
    {
        const auto mac = device->getStringAttribute ("MacAddress");

        for (auto* entry : device->getChildWithTagNameIterator ("Log"))
        {
            Record record;

            if (! parseTime (entry->getStringAttribute ("Time"), record.time))
            {
                ++result.entriesWithoutTime;
                continue;
            }

            record.typeName = device->getTagName();
            record.macAddress = mac;
            record.ipAddress = entry->getStringAttribute ("IP");
            record.name = entry->getStringAttribute ("Name");
            record.message = entry->getStringAttribute ("Msg");
            record.level = entry->getIntAttribute ("Level", 1);
            result.records.push_back (std::move (record));
        }
    }

    // A device's entries are in the order they were made: backwards, the later of two made in
    // one second comes first once sorted newest first.
    std::reverse (result.records.begin() + (long) firstOfThisFile, result.records.end());
}

bool EventLogReader::parseTime (const juce::String& text, juce::Time& time)
{
    // "14 Dec 2026 4:04:13pm"
    auto parts = juce::StringArray::fromTokens (text.trim(), " ", {});

    if (parts.size() != 4)
        return false;

    const auto day = parts[0];
    const auto month = monthIndex (parts[1]);
    const auto year = parts[2];
    auto clock = parts[3];
    const auto suffix = clock.getLastCharacters (2);

    if (month < 0 || ! isNumber (day, 2) || ! isNumber (year, 4) || (suffix != "am" && suffix != "pm"))
        return false;

    const auto hms = juce::StringArray::fromTokens (clock.dropLastCharacters (2), ":", {});

    if (hms.size() != 3 || ! isNumber (hms[0], 2) || ! isNumber (hms[1], 2) || ! isNumber (hms[2], 2))
        return false;

    const auto hour12 = hms[0].getIntValue(), minutes = hms[1].getIntValue(), seconds = hms[2].getIntValue();
    const auto dayOfMonth = day.getIntValue();

    if (hour12 < 1 || hour12 > 12 || minutes > 59 || seconds > 59 || dayOfMonth < 1 || dayOfMonth > 31)
        return false;

    const auto hours = (hour12 % 12) + (suffix == "pm" ? 12 : 0);
    time = juce::Time (year.getIntValue(), month, dayOfMonth, hours, minutes, seconds, 0, true);

    // 31 Feb would roll over into March: only a real date is taken.
    return time.getDayOfMonth() == dayOfMonth && time.getMonth() == month;
}

void EventLogReader::sortNewestFirst (std::vector<Record>& records)
{
    std::stable_sort (records.begin(), records.end(), [] (const Record& a, const Record& b) { return a.time > b.time; });
}

void EventLogReader::indexForSearch (Result& result)
{
    result.searchText.clear();
    result.searchStart.clear();
    result.searchStart.reserve (result.records.size());
    result.deviceOf.clear();
    result.deviceOf.reserve (result.records.size());
    result.deviceMacs.clear();

    struct Hash
    {
        size_t operator() (const juce::String& s) const noexcept { return (size_t) s.hash(); }
    };

    std::unordered_map<juce::String, int, Hash> numbers;

    for (const auto& r : result.records)
    {
        const auto [found, isNew] = numbers.emplace (r.macAddress, result.deviceMacs.size());

        if (isNew)
            result.deviceMacs.add (r.macAddress);

        result.deviceOf.push_back (found->second);

        result.searchStart.push_back (result.searchText.size());
        const auto text = (r.name + "\n" + r.ipAddress + "\n" + r.macAddress + "\n" + r.typeName + "\n" + r.message).toLowerCase();
        result.searchText.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
        result.searchText.push_back ('\0');
    }
}
