#pragma once

// Parametric filter design for the chip's biquads: filter types and parameters in,
// the exact register bytes the EQ panel writes out, with what the response graph will
// read back from them.
//
// Sections are designed with the audio-EQ cookbook formulas (bilinear transform with
// pre-warping) and turned into the chip's sense, H(z) = (b0 + b1 z^-1 + b2 z^-2) /
// (1 - a1 z^-1 - a2 z^-2). Each coefficient becomes a 5.23 word rounded to the nearest
// step; then b1 takes up what rounding did to the level at DC, or at fs/2 for sections
// whose poles sit nearer fs/2, so the flat part of a low section at 192 kHz stays where
// it was designed. A design whose words leave the format's range, or whose section read
// back the way the graph reads the panel's boxes is not stable, is refused with a
// message; nothing saturates silently.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "coeff/BiquadResponse.h"

namespace vqm {

constexpr int kDesignBiquads = 7;  // one DAP channel's cascade
using SectionBytes = std::array<uint8_t, kBiquadByteCount>;

enum class FilterType {
    Off,              // pass-through; parameters kept for when it is switched back on
    Peak,             // frequency, gain, Q
    LowShelf,         // midpoint frequency, gain, Q or shelf slope S
    HighShelf,        // midpoint frequency, gain, Q or shelf slope S
    LowPass,          // 2nd order, Q
    HighPass,         // 2nd order, Q
    LowPass1,         // 1st order
    HighPass1,        // 1st order
    Notch,            // Q
    BandPass,         // 0 dB at the centre, Q
    AllPass,          // Q
    LinkwitzRileyLowPass,   // 24 dB/oct: two sections
    LinkwitzRileyHighPass,  // 24 dB/oct: two sections
    ButterworthLowPass,     // order 1..4: one or two sections
    ButterworthHighPass,    // order 1..4: one or two sections
    Raw,              // the register bytes as they are
    Continued,        // the second section of the filter in the row above
};

// How filter text wrote a filter, so that exporting writes it the same way again. The
// parameters above are what the design uses; this only chooses their spelling, and an
// export falls back to the general form when the parameters no longer fit the spelling
// (a fixed-slope shelf whose slope was changed, say).
enum class TextNotation {
    Auto,         // the exporter's choice
    Corner,       // "LSC"/"HSC": the shelf given by its corner frequency
    FixedSlope,   // "LS 6dB", "HS 12dB": corner frequency, slope 6 or 12 dB per octave
    CornerSlope,  // "LSC 9 dB": corner frequency and a slope in dB per octave
    NoQ,          // "LP", "HP", "NO", "BP", "AP" and "LS"/"HS" without Q: the default Q or slope
    Bandwidth,    // "BW Oct n" instead of Q
};

// The notation as a word ("CORNER", "BW", ...) and back, for designer files.
const char* TextNotationToken(TextNotation notation);
bool TextNotationFromToken(const std::string& token, TextNotation& notation);

struct FilterParams {
    FilterType type = FilterType::Off;
    bool on = true;
    double frequencyHz = 1000.0;
    double gainDb = 0.0;
    double q = 0.7071067811865476;
    double shelfSlope = 0.0;  // shelves: S > 0 is used instead of Q
    int order = 2;            // Butterworth
    SectionBytes raw{};       // Raw: the bytes written as they are
    TextNotation notation = TextNotation::Auto;  // how filter text spells it
};

// The pass-through section: b0 = 1.0, everything else 0.
SectionBytes PassThroughBytes();

// What a type is called in tables and the short token used in files.
const char* FilterTypeName(FilterType type);
const char* FilterTypeToken(FilterType type);
bool FilterTypeFromToken(const std::string& token, FilterType& type);
// Every type a user can choose, in menu order (no Continued).
const std::vector<FilterType>& SelectableFilterTypes();

// Which parameters a type uses.
bool TypeUsesGain(FilterType type);
bool TypeUsesQ(FilterType type);
bool TypeUsesFrequency(FilterType type);
// How many biquads the filter takes (Linkwitz-Riley and Butterworth 3rd/4th order: 2).
int SectionCount(const FilterParams& params);

// A shelf's corner frequency (where its poles are, 3 dB short of the full shelf at
// Q 0.707) and its midpoint (half the gain in dB) differ by 10^(gain/80).
double ShelfMidpointFromCorner(FilterType type, double cornerHz, double gainDb);
double ShelfCornerFromMidpoint(FilterType type, double midpointHz, double gainDb);
// The cookbook's Q of a shelf of slope S (S = 1: the steepest without overshoot).
double ShelfQFromSlope(double gainDb, double slope);
// Q of a peak, band pass or notch whose bandwidth is given in octaves (cookbook's
// digital form, so it depends on the frequency and the rate).
double QFromBandwidthOctaves(double octaves, double frequencyHz, double sampleRateHz);
// Its inverse: the bandwidth in octaves of a Q at that frequency and rate.
double BandwidthOctavesFromQ(double q, double frequencyHz, double sampleRateHz);

// The ideal sections of one filter at a rate (double precision, chip sense). False with
// a message when the parameters make no filter at that rate (frequency not inside
// 0 .. fs/2, Q not positive, ...). Off gives the pass-through section; Raw its bytes.
bool DesignFilter(const FilterParams& params, double sampleRateHz,
                  std::vector<BiquadCoefficients>& sections, std::string& error);

// One section as the chip holds it.
struct QuantisedSection {
    SectionBytes bytes{};
    BiquadCoefficients readBack;  // as the response graph reads the panel's boxes
};
// False with a message (out of the 5.23 range, or not stable once quantised). Of the
// roundings tried (nearest step; DC or fs/2 level kept exact; numerator shape kept) the
// one closest to the design at this rate wins.
bool QuantiseSection(const BiquadCoefficients& ideal, double sampleRateHz, QuantisedSection& out,
                     std::string& error);

// The coefficients the graph reads from a biquad register's bytes.
BiquadCoefficients ReadBackSection(const SectionBytes& bytes);

// The largest difference in dB between two cascades from 20 Hz to fs/2 (log-spaced
// points), counted only where the reference is above -30 dB: deeper down, a stop band's
// or a notch's floor moves by many dB for a hair of frequency, which no listener hears.
double LargestDeviationDb(const std::vector<BiquadCoefficients>& reference,
                          const std::vector<BiquadCoefficients>& actual, double sampleRateHz);

// A channel's design: what is kept in designer files and redesigned for each rate.
struct ChannelDesign {
    std::array<FilterParams, kDesignBiquads> rows{};
};

struct RowResult {
    bool ok = true;
    std::string error;           // "Q3: ..." when not ok
    SectionBytes bytes{};        // what is written to this biquad
    BiquadCoefficients readBack; // what the graph reads from those bytes
    BiquadCoefficients ideal;    // the unquantised section (Raw: the read-back)
    double deviationDb = 0.0;    // of the whole filter this row starts; 0 for Continued
};
struct ChannelResult {
    std::array<RowResult, kDesignBiquads> rows{};
    bool ok = true;
    std::string error;  // the first row's error
};

// Designs and quantises every row at the rate. A filter of two sections takes its row and
// the next (which must be Continued or Off; it becomes Continued); one that does not fit
// is an error.
ChannelResult DesignChannel(const ChannelDesign& design, double sampleRateHz);
// Marks the rows after multi-section filters as Continued and frees rows no filter uses
// any more, so a table edit leaves a consistent design.
void NormaliseRows(ChannelDesign& design);

}  // namespace vqm
