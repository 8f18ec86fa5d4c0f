#pragma once

// Figures of a series, and the row each road (or a benchmark that failed) adds to the table
// scripts/bench.sh prints.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace velmora::bench {

inline double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

inline double median(const std::vector<double> &v) {
    return percentile(v, 0.5);
}

// What a road is meant to reach. Ratios are ours over the reference; added is ours minus it.
struct Aim {
    enum class Kind { None, Under, RatioUnder, RatioOver, AddedUnder };
    Kind kind = Kind::None;
    double value = 0;
    static Aim none() { return {}; }
    static Aim under(double v) { return {Kind::Under, v}; }
    static Aim ratioUnder(double v) { return {Kind::RatioUnder, v}; }
    static Aim ratioOver(double v) { return {Kind::RatioOver, v}; }
    static Aim addedUnder(double v) { return {Kind::AddedUnder, v}; }
};

// A figure with the digits that mean something at its size.
inline std::string figure(double value, const char *unit) {
    char buffer[64];
    const double size = std::fabs(value);
    const char *format = size >= 100 ? "%.0f %s" : size >= 10 ? "%.1f %s" : size >= 1 ? "%.2f %s" : "%.3g %s";
    std::snprintf(buffer, sizeof buffer, format, value, unit);
    return buffer;
}

// One line of the summary table that scripts/bench.sh gathers from every benchmark's output: the
// road, our figure and the reference's (NAN when there is none), their ratio, the aim, whether it
// is met, the load average while it ran and the cores.
inline void row(const std::string &road, double ours, double reference, const char *unit, Aim aim = {}) {
    const bool hasReference = !std::isnan(reference);
    const double ratio = hasReference && reference != 0 ? ours / reference : NAN;
    std::string aimText = "-", met = "-";
    char buffer[96];
    switch (aim.kind) {
    case Aim::Kind::None: break;
    case Aim::Kind::Under:
        std::snprintf(buffer, sizeof buffer, "< %g %s", aim.value, unit);
        aimText = buffer;
        met = ours < aim.value ? "yes" : "NO";
        break;
    case Aim::Kind::RatioUnder:
        std::snprintf(buffer, sizeof buffer, "ratio < %g", aim.value);
        aimText = buffer;
        met = !std::isnan(ratio) && ratio < aim.value ? "yes" : "NO";
        break;
    case Aim::Kind::RatioOver:
        std::snprintf(buffer, sizeof buffer, "ratio > %g", aim.value);
        aimText = buffer;
        met = !std::isnan(ratio) && ratio > aim.value ? "yes" : "NO";
        break;
    case Aim::Kind::AddedUnder:
        std::snprintf(buffer, sizeof buffer, "added < %g %s", aim.value, unit);
        aimText = buffer;
        met = hasReference && ours - reference < aim.value ? "yes" : "NO";
        break;
    }
    double load[1] = {NAN};
    getloadavg(load, 1);
    std::string referenceText = "-", ratioText = "-";
    if (hasReference)
        referenceText = figure(reference, unit);
    if (!std::isnan(ratio)) {
        std::snprintf(buffer, sizeof buffer, "%.2fx", ratio);
        ratioText = buffer;
    }
    std::printf("ROW\t%s\t%s\t%s\t%s\t%s\t%s\t%.2f\t%u\n", road.c_str(), figure(ours, unit).c_str(),
                referenceText.c_str(), ratioText.c_str(), aimText.c_str(), met.c_str(), load[0],
                std::thread::hardware_concurrency());
    std::fflush(stdout);
}

// The row of a benchmark that could not finish, named after the program, with the reason in
// place of the road: "bench_x: <reason>", no figures, the aim not met.
inline std::string failedRowText(const std::string &reason) {
    std::string road = std::string(program_invocation_short_name) + ": " + reason;
    // One line of tab-separated cells.
    std::replace_if(
        road.begin(), road.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    double load[1] = {NAN};
    getloadavg(load, 1);
    char cells[64];
    std::snprintf(cells, sizeof cells, "\t-\t-\t-\t-\tNO\t%.2f\t%u\n", load[0], std::thread::hardware_concurrency());
    return "ROW\t" + road + cells;
}

// Prints that row; the program then ends with a status other than 0.
inline void failedRow(const std::string &reason) {
    std::fputs(failedRowText(reason).c_str(), stdout);
    std::fflush(stdout);
}

} // namespace velmora::bench
