#pragma once

#include "base/JuceCore.h"

#include <string>
#include <vector>

/** Reads the event log's files back: every "RemoteLog_*.xml" in a folder, whatever days each
    holds (a file is named after a weekday and a month, so one file gathers several days).

    A file that cannot be read, or was cut off while it was written, is skipped and named in
    the result; an entry whose time cannot be read is skipped and counted. Nothing here
    touches the files: they are the log's, written by the log's own thread.
*/
class EventLogReader
{
public:
    /** One entry as the log wrote it. */
    struct Record
    {
        juce::Time time;
        juce::String typeName;   // the device element's tag ("W9", "Discovery"...)
        juce::String macAddress;
        juce::String ipAddress;
        juce::String name;
        juce::String message;
        int level = 1;   // 2: a fault

        /** Name, address, MAC, type and message in lower case, for searching. */
        std::string searchText;
    };

    /** What a read found. */
    struct Result
    {
        std::vector<Record> records;   // newest first; of one device's entries made in one second, the later first
        juce::Array<juce::File> unreadableFiles;
        int entriesWithoutTime = 0;

        /** Every record's name, address, MAC, type and message in lower case, one after the
            other in the records' order, each record's text ended by a zero byte; made by
            indexForSearch. One text searched once is many times faster than a text per record.
        */
        std::string searchText;
        std::vector<size_t> searchStart;   // where each record's text begins

        /** Each record's device as a number, and the MAC text of each number: choosing the
            entries of a few devices compares numbers, not texts.
        */
        std::vector<int> deviceOf;
        juce::StringArray deviceMacs;
    };

    /** The log files of a folder, by name. */
    static juce::Array<juce::File> findLogFiles (const juce::File& folder);

    /** Every entry of every log file in the folder. */
    static Result readFolder (const juce::File& folder);

    /** Every entry of one file, appended to result (not sorted). */
    static void readFile (const juce::File& file, Result& result);

    /** The time as the log writes it, "14 Dec 2026 4:04:13pm", in local time; false when the
        text is not such a time.
    */
    static bool parseTime (const juce::String& text, juce::Time& time);

    /** Newest first; a stable sort, so that entries of one second keep their order. */
    static void sortNewestFirst (std::vector<Record>& records);

    /** Makes the result's search text from its records, in their present order. */
    static void indexForSearch (Result& result);
};
