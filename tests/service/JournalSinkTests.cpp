// The journal fields of an event-log entry.
#include "service/JournalSink.h"

#include <gtest/gtest.h>
#include <syslog.h>

namespace
{
std::string joined (const std::vector<std::string>& v)
{
    std::string s;

    for (const auto& x : v)
        s += x + "|";

    return s;
}
}   // namespace

TEST (JournalSink, EntriesBecomeFieldsOfTheirOwn)
{
    const std::tuple<EventLog::Entry, std::string> cases[] = {
        { { "Browser", "02-5A-56-4B-00-22", "10.77.0.22", "Rack Top", "Went offline", EventLog::fault },
          "MESSAGE=Rack Top (02-5A-56-4B-00-22) at 10.77.0.22: Went offline|PRIORITY=3|SYSLOG_IDENTIFIER=zvk-agent|"
          "ZVK_EVENT=Went offline|ZVK_TYPE=Browser|ZVK_MAC=02-5A-56-4B-00-22|ZVK_IP=10.77.0.22|ZVK_NAME=Rack Top|" },
        { { "W9", "02-5A-56-4B-00-21", "10.77.0.21", "Studio\nC", "PSU 1 Fault", EventLog::ordinary },
          "MESSAGE=Studio C (02-5A-56-4B-00-21) at 10.77.0.21: PSU 1 Fault|PRIORITY=6|SYSLOG_IDENTIFIER=zvk-agent|"
          "ZVK_EVENT=PSU 1 Fault|ZVK_TYPE=W9|ZVK_MAC=02-5A-56-4B-00-21|ZVK_IP=10.77.0.21|ZVK_NAME=Studio C|" },
        { { "Discovery", "", "10.77.0.9", "", "Answers dropped", EventLog::fault },
          "MESSAGE=Discovery at 10.77.0.9: Answers dropped|PRIORITY=3|SYSLOG_IDENTIFIER=zvk-agent|"
          "ZVK_EVENT=Answers dropped|ZVK_TYPE=Discovery|ZVK_IP=10.77.0.9|" },
    };

    for (const auto& [entry, expected] : cases)
        EXPECT_EQ (joined (JournalSink::fieldsFor (entry)), expected);

    EXPECT_EQ (JournalSink::priorityFor (EventLog::fault), LOG_ERR);
    EXPECT_EQ (JournalSink::priorityFor (EventLog::ordinary), LOG_INFO);
}
