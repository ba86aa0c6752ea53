#pragma once

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Prints the runs as the console does and keeps each run's time (in the unit the benchmark reports), by name, so
// that a benchmark's summary can set each run against a peer run.
class RunTimes : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (!run.error_occurred)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
    // Prints each run's time (the benchmarks here report milliseconds) and its ratio to the peer run's; false
    // when the peer did not run.
    bool printAgainst(const std::string &peer, const char *heading) const
    {
        const auto found = times.find(peer);
        if (found == times.end() || found->second <= 0)
            return false;
        std::printf("\n%-30s %10s %8s\n", heading, "ms", "× peer");
        for (const auto &[name, time] : times)
            std::printf("%-30s %10.2f %8.3f\n", name.c_str(), time, time / found->second);
        return true;
    }

    std::map<std::string, double> times;
};
