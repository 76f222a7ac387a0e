/*
 * Collects, for each benchmark, the median real and CPU times of its repetitions and converts them
 * to milliseconds. Each batch is then printed by the normal console reporter, and the medians can
 * be looked up by function name afterwards. StatusKb reads the process's memory figures from the
 * kernel's status file.
 */
#include "report.h"

#include <fstream>

void MedianReporter::ReportRuns(const std::vector<Run> &runs)
{
    for (const Run &r : runs)
        if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
            // The multiplier is units per second, so for microseconds it is 1e6 and toMs = 1e-3: a
            // median of 25 us is stored as 0.025 ms.
            const double toMs = 1e3 / benchmark::GetTimeUnitMultiplier(r.time_unit);
            medians_[r.run_name.function_name] = {r.GetAdjustedRealTime() * toMs, r.GetAdjustedCPUTime() * toMs};
        }
    ConsoleReporter::ReportRuns(runs);
}

const MedianReporter::Median *MedianReporter::find(const std::string &name) const
{
    const auto it = medians_.find(name);
    return it == medians_.end() ? nullptr : &it->second;
}

double MedianReporter::wallMs(const std::string &name) const
{
    const Median *m = find(name);
    return m ? m->wallMs : -1.0;
}

long StatusKb(const char *key)
{
    std::ifstream f("/proc/self/status");
    std::string line;
    const std::string k = std::string(key) + ":";
    while (std::getline(f, line))
        if (line.rfind(k, 0) == 0)
            return std::stol(line.substr(k.size()));
    return -1;
}
