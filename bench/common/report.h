#pragma once
// The console output of Google Benchmark as usual, and the median of every
// benchmark's repetitions kept by name for the summary next to its floor; the
// process's memory as the kernel counts it.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class MedianReporter : public benchmark::ConsoleReporter {
public:
    struct Median {
        double wallMs = 0, cpuMs = 0;
    };
    void ReportRuns(const std::vector<Run> &runs) override;
    // nullptr when that benchmark did not run (filtered out, or failed)
    const Median *find(const std::string &name) const;
    // -1 when that benchmark did not run
    double wallMs(const std::string &name) const;

private:
    std::map<std::string, Median> medians_;
};

// A field of /proc/self/status in kB ("VmRSS", "VmHWM" for the peak); -1 when absent.
long StatusKb(const char *key);
