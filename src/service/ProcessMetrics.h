#pragma once

class PrometheusText;

/** The standard process metrics every Prometheus exporter gives (process_cpu_seconds_total,
    process_resident_memory_bytes, ...), read from /proc for this process.
*/
struct ProcessMetrics
{
    static void write (PrometheusText& out);
};
