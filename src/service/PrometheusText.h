#pragma once

#include <string>
#include <utility>
#include <vector>

/** Writes metrics in the Prometheus text exposition format (version 0.0.4): a HELP and a TYPE
    line before each metric's samples, label values escaped, numbers as Prometheus reads them.

    Each metric is written as one family: begin it, then add its samples. A family without
    samples still gets its HELP and TYPE lines.
*/
class PrometheusText
{
public:
    using Labels = std::vector<std::pair<std::string, std::string>>;

    /** Starts a family; type is "gauge", "counter", "histogram" or "untyped". */
    void family (const std::string& name, const std::string& type, const std::string& help);

    /** One sample of the current family (name may carry a suffix: _bucket, _sum, _count). */
    void sample (const std::string& name, const Labels& labels, double value);
    void sample (const std::string& name, double value) { sample (name, {}, value); }

    /** A histogram's samples from its bucket bounds and the cumulative count at each. */
    void histogram (const std::string& name, const Labels& labels, const std::vector<double>& bounds,
                    const std::vector<unsigned long long>& cumulative, unsigned long long count, double sum);

    const std::string& text() const noexcept { return out; }
    std::string take() { return std::move (out); }

    /** A label value with backslash, double quote and line feed escaped. */
    static std::string escapeLabelValue (const std::string& value);

    /** Help text with backslash and line feed escaped. */
    static std::string escapeHelp (const std::string& text);

    /** A sample value: integers without a fraction, +Inf, -Inf, NaN. */
    static std::string formatValue (double value);

private:
    std::string out;
};
