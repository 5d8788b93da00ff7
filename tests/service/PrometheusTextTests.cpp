// The Prometheus text format as the writer makes it: escaping, numbers, histograms.
#include "service/PrometheusText.h"
#include "service/RegistryMetrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (PrometheusText, LabelValuesAndHelpAreEscaped)
{
    const std::pair<std::string, std::string> labelCases[] = {
        { "Studio C", "Studio C" },
        { "say \"hi\"", "say \\\"hi\\\"" },
        { "back\\slash", "back\\\\slash" },
        { "two\nlines", "two\\nlines" },
        { "Régie 2", "Régie 2" },
    };

    for (const auto& [in, out] : labelCases)
        EXPECT_EQ (PrometheusText::escapeLabelValue (in), out) << in;

    EXPECT_EQ (PrometheusText::escapeHelp ("a \"quoted\" \\ and\nmore"), "a \"quoted\" \\\\ and\\nmore");
}

TEST (PrometheusText, NumbersReadBackExactly)
{
    const std::pair<double, std::string> cases[] = {
        { 0, "0" },
        { 1, "1" },
        { -3, "-3" },
        { 0.1, "0.1" },
        { 0.0025, "0.0025" },
        { 1765900000.123, "1765900000.123" },
        { 1e20, "1e+20" },
        { std::numeric_limits<double>::infinity(), "+Inf" },
        { -std::numeric_limits<double>::infinity(), "-Inf" },
        { std::nan (""), "NaN" },
    };

    for (const auto& [value, text] : cases)
        EXPECT_EQ (PrometheusText::formatValue (value), text) << value;
}

TEST (PrometheusText, FamiliesAndHistogramsAreWrittenInOrder)
{
    PrometheusText out;
    out.family ("zvk_device_up", "gauge", "Up.");
    out.sample ("zvk_device_up", { { "mac", "02-5A" }, { "name", "A \"B\"" } }, 1);
    out.family ("zvk_poll_duration_seconds", "histogram", "Polls.");
    out.histogram ("zvk_poll_duration_seconds", {}, { 0.01, 0.1 }, { 2, 3 }, 4, 0.75);

    EXPECT_EQ (out.text(),
               "# HELP zvk_device_up Up.\n"
               "# TYPE zvk_device_up gauge\n"
               "zvk_device_up{mac=\"02-5A\",name=\"A \\\"B\\\"\"} 1\n"
               "# HELP zvk_poll_duration_seconds Polls.\n"
               "# TYPE zvk_poll_duration_seconds histogram\n"
               "zvk_poll_duration_seconds_bucket{le=\"0.01\"} 2\n"
               "zvk_poll_duration_seconds_bucket{le=\"0.1\"} 3\n"
               "zvk_poll_duration_seconds_bucket{le=\"+Inf\"} 4\n"
               "zvk_poll_duration_seconds_sum 0.75\n"
               "zvk_poll_duration_seconds_count 4\n");
}

TEST (RegistryMetrics, AlarmTextsBecomeTheirKindsLabels)
{
    const std::pair<const char*, const char*> cases[] = {
        { "PSU 1 Fault", "psu1_fault" },
        { "PSU 2 Fault", "psu2_fault" },
        { "Video Reference Unlocked", "video_reference_unlocked" },
        { "Audio Sync Unlocked", "audio_sync_unlocked" },
    };

    for (const auto& [text, label] : cases)
    {
        EXPECT_EQ (RegistryMetrics::alarmLabel (text), label);
        const auto& kinds = RegistryMetrics::alarmKinds();
        EXPECT_NE (std::find (kinds.begin(), kinds.end(), label), kinds.end()) << label;
    }
}
