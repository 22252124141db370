// Feeds arbitrary bytes to the measured-response reader (REW text export, .frd, CSV), then
// smooths what it accepted and predicts it through a small cascade, so every accepted
// response passes the code that works on it. An accepted response must hold the reader's
// promises: increasing positive frequencies, finite levels, phase for every point or none.
// A file refused for its several level columns is read again with the last one named.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "coeff/Measurement.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the smoothing; the rest is the file.
    const int fraction = data[0] % 50;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    vqm::MeasurementRead read = vqm::ReadFrequencyResponse(text);
    if (!read.ok && read.columnNeeded) {
        // A file with several level columns: each listed column, by number and by name,
        // must be one the reader then takes.
        if (read.levelColumns.size() < 2) __builtin_trap();
        const vqm::MeasurementColumn last = read.levelColumns.back();
        const vqm::MeasurementRead byName = vqm::ReadFrequencyResponse(text, last.name);
        read = vqm::ReadFrequencyResponse(text, std::to_string(last.number));
        // A name of digits only is read as a column number.
        const bool numeric = last.name.find_first_not_of("0123456789") == std::string::npos;
        if (byName.ok && !numeric && (!read.ok || byName.response.db != read.response.db))
            __builtin_trap();
    }
    if (!read.ok) {
        if (!read.response.Empty() || read.error.empty()) __builtin_trap();
        return 0;
    }
    const vqm::FrequencyResponse& r = read.response;
    if (r.Size() < 2 || r.db.size() != r.Size() || (!r.phase.empty() && r.phase.size() != r.Size()))
        __builtin_trap();
    for (std::size_t i = 0; i < r.Size(); ++i) {
        if (!(r.hz[i] > 0.0) || !std::isfinite(r.hz[i]) || !std::isfinite(r.db[i])) __builtin_trap();
        if (i > 0 && !(r.hz[i] > r.hz[i - 1])) __builtin_trap();
    }
    const vqm::FrequencyResponse s =
        vqm::SmoothResponse(r, vqm::IsValidSmoothing(fraction) ? fraction : 0);
    if (s.Size() != r.Size()) __builtin_trap();
    const std::vector<vqm::BiquadCoefficients> sections{{1.0, -1.9, 0.91, 1.8, -0.82}};
    const vqm::FrequencyResponse p = vqm::PredictResponse(s, sections, 48000.0);
    double offset = 0.0;
    vqm::AlignmentOffsetDb(p.hz, p.db, std::vector<double>(p.hz.size(), 0.0), 200.0, 2000.0, offset);
    vqm::Target house;
    house.kind = vqm::Target::Kind::House;
    house.house = r;
    vqm::TargetDb(house, p.hz);
    return 0;
}
