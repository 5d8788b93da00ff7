#include "service/PrometheusText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

std::string PrometheusText::escapeLabelValue (const std::string& value)
{
    std::string escaped;
    escaped.reserve (value.size());

    for (const auto c : value)
    {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '"')
            escaped += "\\\"";
        else if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }

    return escaped;
}

std::string PrometheusText::escapeHelp (const std::string& text)
{
    std::string escaped;

    for (const auto c : text)
    {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }

    return escaped;
}

std::string PrometheusText::formatValue (double value)
{
    if (std::isnan (value))
        return "NaN";

    if (std::isinf (value))
        return value > 0 ? "+Inf" : "-Inf";

    char buffer[40];

    if (value == std::floor (value) && std::fabs (value) < 1e15)
        std::snprintf (buffer, sizeof (buffer), "%.0f", value);
    else
    {
        // The shortest text that reads back as the same number.
        for (int digits = 6; digits <= 17; ++digits)
        {
            std::snprintf (buffer, sizeof (buffer), "%.*g", digits, value);

            if (std::strtod (buffer, nullptr) == value)
                break;
        }
    }

    return buffer;
}

void PrometheusText::family (const std::string& name, const std::string& type, const std::string& help)
{
    out += "# HELP " + name + " " + escapeHelp (help) + "\n";
    out += "# TYPE " + name + " " + type + "\n";
}

void PrometheusText::sample (const std::string& name, const Labels& labels, double value)
{
    out += name;

    if (! labels.empty())
    {
        out += '{';

        for (size_t i = 0; i < labels.size(); ++i)
        {
            if (i > 0)
                out += ',';

            out += labels[i].first + "=\"" + escapeLabelValue (labels[i].second) + "\"";
        }

        out += '}';
    }

    out += ' ';
    out += formatValue (value);
    out += '\n';
}

void PrometheusText::histogram (const std::string& name, const Labels& labels, const std::vector<double>& bounds,
                                const std::vector<unsigned long long>& cumulative, unsigned long long count, double sum)
{
    for (size_t i = 0; i < bounds.size() && i < cumulative.size(); ++i)
    {
        auto withBound = labels;
        withBound.emplace_back ("le", formatValue (bounds[i]));
        sample (name + "_bucket", withBound, (double) cumulative[i]);
    }

    auto infinite = labels;
    infinite.emplace_back ("le", "+Inf");
    sample (name + "_bucket", infinite, (double) count);
    sample (name + "_sum", labels, sum);
    sample (name + "_count", labels, (double) count);
}
