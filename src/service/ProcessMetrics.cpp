#include "service/ProcessMetrics.h"

#include "service/PrometheusText.h"

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
/** The fields of /proc/self/stat after the command name, which may itself hold blanks. */
bool readStat (std::vector<std::string>& fields)
{
    std::ifstream in ("/proc/self/stat");
    std::string line;

    if (! std::getline (in, line))
        return false;

    const auto close = line.rfind (')');

    if (close == std::string::npos)
        return false;

    std::istringstream rest (line.substr (close + 1));
    std::string field;

    while (rest >> field)
        fields.push_back (field);

    // After the name: state is field 3 of the whole line, starttime field 22, rss field 24.
    return fields.size() >= 22;
}

double bootTimeSeconds()
{
    std::ifstream in ("/proc/stat");
    std::string key;
    double value = 0;

    while (in >> key)
    {
        if (key == "btime")
        {
            in >> value;
            return value;
        }

        in.ignore (4096, '\n');
    }

    return 0;
}

int countOpenFiles()
{
    int count = 0;

    if (auto* dir = ::opendir ("/proc/self/fd"))
    {
        while (auto* entry = ::readdir (dir))
            if (entry->d_name[0] != '.')
                ++count;

        ::closedir (dir);
        --count;   // the directory stream's own
    }

    return count;
}
}   // namespace

void ProcessMetrics::write (PrometheusText& out)
{
    std::vector<std::string> stat;

    if (readStat (stat))
    {
        // Numbered from 1 at the state field (field 3 of the line).
        const auto field = [&stat] (int lineField) { return std::stod (stat[(size_t) (lineField - 3)]); };
        const auto ticks = (double) ::sysconf (_SC_CLK_TCK);
        const auto pageBytes = (double) ::sysconf (_SC_PAGESIZE);

        out.family ("process_cpu_seconds_total", "counter", "Total user and system CPU time spent in seconds.");
        out.sample ("process_cpu_seconds_total", (field (14) + field (15)) / ticks);
        out.family ("process_virtual_memory_bytes", "gauge", "Virtual memory size in bytes.");
        out.sample ("process_virtual_memory_bytes", field (23));
        out.family ("process_resident_memory_bytes", "gauge", "Resident memory size in bytes.");
        out.sample ("process_resident_memory_bytes", field (24) * pageBytes);
        out.family ("process_start_time_seconds", "gauge", "Start time of the process since unix epoch in seconds.");
        out.sample ("process_start_time_seconds", bootTimeSeconds() + field (22) / ticks);
    }

    out.family ("process_open_fds", "gauge", "Number of open file descriptors.");
    out.sample ("process_open_fds", countOpenFiles());

    rlimit limit {};

    if (::getrlimit (RLIMIT_NOFILE, &limit) == 0)
    {
        out.family ("process_max_fds", "gauge", "Maximum number of open file descriptors.");
        out.sample ("process_max_fds", limit.rlim_cur == RLIM_INFINITY ? -1.0 : (double) limit.rlim_cur);
    }
}
