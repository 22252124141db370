#pragma once

// Measured frequency responses and what the chip makes of them.
//
// Reading: the text a measurement program writes for a response, one point a line,
//   frequency, level in dB and optionally phase in degrees:
//   - REW's "Export measurement as text": comment lines starting with '*';
//   - .frd files (loudspeaker-design programs): the same, comments with '*' or '#';
//   - CSV or TAB text with a header line naming the columns ("frequency,raw,..." as AutoEq
//     writes, "Frequency;SPL;Phase", Klippel's "Frequency [Hz]<TAB>Sound Pressure Level
//     [dB] / [2.83V 1m]"): the level is the column called "raw", else "spl", "db",
//     "magnitude", "mag", "level", "gain" or "amplitude", else the one column of numbers
//     that is neither a frequency nor a phase. A file with several such columns (the left
//     and right channel of an Audio Precision export, the curves of a Klippel CEA2034
//     export, each with its own frequency column) is read only with the column named by
//     the caller; without one it is refused with the list (`levelColumns`). Lines above
//     the header that name the curves ("Left (94 dB)",,Right,) give the columns' names.
//   Fields are separated by commas, TABs, blanks or semicolons; a header is split by the
//   separator of the data lines, so names may hold blanks. Where the data separates by
//   semicolons or TABs, a comma in a number is either the decimal comma ("20,5;80,1") or
//   a thousands separator ("1,034.91"), decided for the whole file by the first number
//   that shows both marks or a '.' (no such number: decimal commas).
//   A UTF-8 byte-order mark is skipped; LF and CR LF line ends both work.
//   Frequencies must be above 0 Hz and strictly increasing; every level finite. Any fault
//   is an error naming the line, and nothing is returned.
//
// Levels between points are interpolated linearly over log frequency; beyond the ends
// the end values hold.

#include <string>
#include <vector>

#include "coeff/BiquadResponse.h"
#include "coeff/FilterDesign.h"

namespace vqm {

struct FrequencyResponse {
    std::vector<double> hz;     // strictly increasing, > 0
    std::vector<double> db;     // same length
    std::vector<double> phase;  // degrees; empty when the file has none
    bool Empty() const { return hz.empty(); }
    std::size_t Size() const { return hz.size(); }
};

// A column of levels in a file: its number (1 = the first column) and its name.
struct MeasurementColumn {
    int number = 0;
    std::string name;
};

struct MeasurementRead {
    bool ok = false;
    std::string error;   // "line 12: ..." when not ok
    int errorLine = 0;   // 1-based; 0 when the fault is not on one line
    FrequencyResponse response;
    std::vector<std::string> notes;  // e.g. which column was taken as the level
    // The file's level columns when it has more than one (also when one was named), or
    // the columns that can be named when the one asked for is not there.
    std::vector<MeasurementColumn> levelColumns;
    // Refused only because several columns hold levels and none was named: read again
    // with one of `levelColumns`.
    bool columnNeeded = false;
};

// At most this many points are read (a 1M-point FFT export is 2^19 lines).
constexpr std::size_t kMaxMeasurementPoints = 1u << 20;

MeasurementRead ReadFrequencyResponse(const std::string& text);
// The same with the level column named: its number ("3") or its name, compared without
// case with the curve's name and the header's ("Right", "smoothed").
MeasurementRead ReadFrequencyResponse(const std::string& text, const std::string& column);

// Fractional-octave smoothing: each point becomes the power average over the band
// 1/fraction octave wide centred on it (log-frequency weighting, so linearly and
// logarithmically spaced files smooth alike). fraction 3 .. 48; 0 returns the response
// unchanged. Phase is dropped (a smoothed magnitude with raw phase would not belong
// together). False for a fraction outside 0 and 3 .. 48.
bool IsValidSmoothing(int fraction);
FrequencyResponse SmoothResponse(const FrequencyResponse& in, int fraction);

// The level of a response at any frequencies (log-frequency interpolation, ends held).
// `in` must not be empty.
std::vector<double> InterpolateDb(const FrequencyResponse& in, const std::vector<double>& hz);
double InterpolateDbAt(const FrequencyResponse& in, double hz);

// Log-spaced frequencies from loHz to hiHz inclusive, pointsPerOctave per octave.
std::vector<double> LogFrequencies(double loHz, double hiHz, int pointsPerOctave);

// The target curve.
struct Target {
    enum class Kind { Flat, Tilt, House };
    Kind kind = Kind::Flat;
    double tiltDbPerOctave = 0.0;  // Tilt: level falls (negative) or rises per octave ...
    double tiltReferenceHz = 1000.0;  // ... through 0 dB at this frequency
    FrequencyResponse house;       // House: read with ReadFrequencyResponse
};
std::vector<double> TargetDb(const Target& target, const std::vector<double>& hz);

// Evaluates cascades at fixed frequencies many times over (chart, fit): the unit-circle
// points are computed once. Frequencies at or above fs/2 are not on the grid.
class ResponseGrid {
public:
    ResponseGrid() = default;
    // Keeps the frequencies below fs/2 (the rest are dropped; see Frequencies()).
    ResponseGrid(const std::vector<double>& hz, double sampleRateHz);
    const std::vector<double>& Frequencies() const { return hz_; }
    double SampleRate() const { return fs_; }
    std::size_t Size() const { return hz_.size(); }
    // 20 log10 |H| of the cascade at every grid frequency (out is resized). A zero of the
    // response gives -infinity, like CascadeResponse.
    void CascadeDb(const std::vector<BiquadCoefficients>& sections, std::vector<double>& out) const;
    // One section's level added to `accumulate` (for evaluating row by row).
    void AddSectionDb(const BiquadCoefficients& section, std::vector<double>& accumulate) const;

private:
    std::vector<double> hz_;
    std::vector<double> cos1_, sin1_, cos2_, sin2_;
    double fs_ = 0.0;
};

// The sections a channel holds once its design is quantised at the rate: each row's
// read-back coefficients (Continued rows included). False with the first row's error
// when the design does not go onto the chip at that rate.
bool ChipSections(const ChannelDesign& design, double sampleRateHz,
                  std::vector<BiquadCoefficients>& sections, std::string& error);
// The same from an already designed channel.
std::vector<BiquadCoefficients> ChipSections(const ChannelResult& designed);

// The measurement as heard through the channel: measured level + the cascade's level, at
// the measurement's frequencies below fs/2 (points at or above fs/2 are dropped: the
// chip's output holds nothing there). No phase.
FrequencyResponse PredictResponse(const FrequencyResponse& measured,
                                  const std::vector<BiquadCoefficients>& sections,
                                  double sampleRateHz);

// The level to add to `curveDb` so that it sits on `targetDb` on average over loHz ..
// hiHz (mean of the difference, weighted by log-frequency spacing). Both arrays are at
// the frequencies `hz`. False when fewer than one point lies in the range or the range
// is not loHz < hiHz.
bool AlignmentOffsetDb(const std::vector<double>& hz, const std::vector<double>& curveDb,
                       const std::vector<double>& targetDb, double loHz, double hiHz,
                       double& offsetDb);

// RMS and largest absolute difference between two curves at `hz` over loHz .. hiHz
// (log-frequency weighted RMS). False when no point lies in the range.
struct Deviation {
    double rmsDb = 0.0;
    double maxDb = 0.0;
};
bool DeviationOver(const std::vector<double>& hz, const std::vector<double>& aDb,
                   const std::vector<double>& bDb, double loHz, double hiHz, Deviation& out);

}  // namespace vqm
