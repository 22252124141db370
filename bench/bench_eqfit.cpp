// The EQ fit on one measurement, for bench/eqfit/compare_fit.py: fits it (timed, the
// median of --repeat runs) or scores filters found elsewhere on the same terms (the
// chip's quantised coefficients held to the same level limits, the same grid and level
// alignment).
//
//   bench_eqfit PROBLEM --fs HZ [--filters N] [--range LO:HI] [--q LO:HI] [--gain LO:HI]
//               [--max-boost DB] [--repeat N] [--score FILTERS]
//
// PROBLEM: lines "frequency measured_dB target_dB". FILTERS: lines "frequency gain_dB Q"
// (peaking filters). Prints one JSON line.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "coeff/EqFit.h"
#include "coeff/ResponseEngine.h"

namespace {

bool ReadColumns(const std::string& path, int columns, std::vector<std::vector<double>>& rows) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::vector<double> row(static_cast<std::size_t>(columns));
        for (double& v : row)
            if (!(s >> v)) return false;
        rows.push_back(row);
    }
    return true;
}

bool Pair(const char* text, double& a, double& b) {
    return std::sscanf(text, "%lf:%lf", &a, &b) == 2;
}

// The cascade's level figures the limits speak of: its median over the range, how far it
// rises above that anywhere in the range, and below the roll-off above that or 0 dB.
void LevelFigures(const vqm::FitRequest& r, const vqm::ChannelDesign& d, double rollOffHz,
                  double& median, double& boost, double& belowRollOff) {
    std::vector<vqm::BiquadCoefficients> sections;
    std::string error;
    vqm::ChipSections(d, r.sampleRateHz, sections, error);
    std::vector<double> f;
    for (double x = r.limits.rangeLowHz; x <= r.limits.rangeHighHz; x *= std::pow(2.0, 1.0 / 96.0))
        f.push_back(x);
    const std::vector<double> level = vqm::CascadeLevelsDb(sections, f, r.sampleRateHz);
    std::vector<double> sorted = level;
    std::nth_element(sorted.begin(),
                     sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    median = sorted[sorted.size() / 2];
    boost = belowRollOff = -1e9;
    for (std::size_t i = 0; i < f.size(); ++i) {
        boost = std::max(boost, level[i] - median);
        if (f[i] < rollOffHz)
            belowRollOff = std::max(belowRollOff, level[i] - std::max(median, 0.0));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_eqfit PROBLEM --fs HZ [options]\n");
        return 2;
    }
    vqm::FitRequest r;
    int repeat = 1;
    std::string scoreFile;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string o = argv[i];
        const char* v = argv[i + 1];
        bool ok = true;
        if (o == "--fs")
            r.sampleRateHz = std::atof(v);
        else if (o == "--filters")
            r.maxFilters = std::atoi(v);
        else if (o == "--range")
            ok = Pair(v, r.limits.rangeLowHz, r.limits.rangeHighHz);
        else if (o == "--freq")
            ok = Pair(v, r.limits.minFrequencyHz, r.limits.maxFrequencyHz);
        else if (o == "--q")
            ok = Pair(v, r.limits.minQ, r.limits.maxQ);
        else if (o == "--gain")
            ok = Pair(v, r.limits.minGainDb, r.limits.maxGainDb);
        else if (o == "--max-boost")
            r.limits.maxBoostDb = std::atof(v);
        else if (o == "--repeat")
            repeat = std::max(1, std::atoi(v));
        else if (o == "--score")
            scoreFile = v;
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "bad option %s %s\n", o.c_str(), v);
            return 2;
        }
    }
    std::vector<std::vector<double>> rows;
    if (!ReadColumns(argv[1], 3, rows) || rows.empty()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    for (const auto& row : rows) {
        r.frequencies.push_back(row[0]);
        r.measuredDb.push_back(row[1]);
        r.targetDb.push_back(row[2]);
    }
    if (!scoreFile.empty()) {
        std::vector<std::vector<double>> filters;
        if (!ReadColumns(scoreFile, 3, filters)) {
            std::fprintf(stderr, "cannot read %s\n", scoreFile.c_str());
            return 1;
        }
        vqm::ChannelDesign d;
        for (std::size_t i = 0; i < filters.size() && i < d.rows.size(); ++i) {
            d.rows[i].type = vqm::FilterType::Peak;
            d.rows[i].frequencyHz = filters[i][0];
            d.rows[i].gainDb = filters[i][1];
            d.rows[i].q = filters[i][2];
        }
        // Held to the level limits on the chip's coefficients, as the fit holds its own.
        vqm::FitResult held;
        if (!vqm::HoldLevelLimits(r, d, held)) {
            std::fprintf(stderr, "%s\n", held.error.c_str());
            return 1;
        }
        vqm::FitScore s;
        std::string error;
        if (!vqm::ScoreDesign(r, d, s, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        double median = 0.0, boost = 0.0, below = 0.0;
        LevelFigures(r, d, held.rollOffHz, median, boost, below);
        std::printf(
            "{\"rms\": %.6f, \"max\": %.6f, \"level\": %.4f, \"boost\": %.4f, \"below_roll_off\": "
            "%.4f}\n",
            s.rmsDb, s.maxDb, median, boost, below);
        return 0;
    }
    std::vector<double> seconds;
    vqm::FitResult result;
    for (int i = 0; i < repeat; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        result = vqm::FitChannel(r);
        const auto t1 = std::chrono::steady_clock::now();
        seconds.push_back(std::chrono::duration<double>(t1 - t0).count());
    }
    if (!result.ok) {
        std::fprintf(stderr, "%s\n", result.error.c_str());
        return 1;
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf(
        "{\"rms_before\": %.6f, \"max_before\": %.6f, \"rms\": %.6f, \"max\": %.6f, "
        "\"boost\": %.4f, \"level\": %.4f, \"roll_off_hz\": %.1f, \"seconds\": %.6f, \"filters\": "
        "[",
        result.before.rmsDb, result.before.maxDb, result.after.rmsDb, result.after.maxDb,
        result.boostDb, result.levelDb, result.rollOffHz, seconds[seconds.size() / 2]);
    bool first = true;
    for (const vqm::FilterParams& p : result.design.rows) {
        if (p.type != vqm::FilterType::Peak) continue;
        std::printf("%s[%.4f, %.4f, %.4f]", first ? "" : ", ", p.frequencyHz, p.gainDb, p.q);
        first = false;
    }
    std::printf("]}\n");
    return 0;
}
