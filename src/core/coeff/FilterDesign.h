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
    AllPass1,         // 1st order: 0 degrees at DC, -90 at the frequency, -180 at fs/2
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
// (a fixed-slope shelf whose slope was changed, say). Shelves are spelt as Equalizer
// APO reads them: "LSC"/"HSC" give the centre (the cookbook's f0), "LS"/"HS" with a Q or a
// slope give the corner frequency, which APO moves to the centre by the gain and slope.
enum class TextNotation {
    Auto,         // the exporter's choice
    Corner,       // "LS"/"HS" with Q: the corner frequency
    FixedSlope,   // "LS 6dB", "HS 12dB": corner frequency, slope 6 or 12 dB per octave
    CornerSlope,  // "LS 9dB": corner frequency and a slope in dB per octave
    NoQ,          // "LP", "HP", "NO", "BP", "AP" and "LS"/"HS" without Q: the default Q or slope
    Bandwidth,    // "BW Oct n" instead of Q
    Centre,       // "LSC"/"HSC" with Q: the centre frequency
    CentreSlope,  // "LSC 12dB": the centre frequency and a slope in dB per octave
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

// Where a filter's handle sits on the chart and what moving it up or down changes.
enum class HandleKind {
    None,      // no handle (Off, Raw, the second section of a filter)
    Level,     // moves sideways only; it sits on the curve at the corner frequency
    Gain,      // up and down is the gain; it sits on the peak's top
    HalfGain,  // up and down is the gain; it sits at the shelf's centre, at half the gain
};

// How a type's lines in REW / Equalizer APO filter text are read and written.
enum class TextForm {
    None,      // no line in that text: left out of an export with a note, never read
    Plain,     // keyword, Fc, and Q unless it is the keyword's default one
    Peak,      // Fc, Gain and Q or "BW Oct n"
    Shelf,     // Equalizer APO's shelf rules (LS/HS corner, LSC/HSC centre, slopes)
    Sections,  // its second-order sections, one LPQ/HPQ line each (orders 2 and 4)
    ReadOnly,  // REW writes it ("LP1"), Equalizer APO has no line for it: read, never written
};

// Everything the program knows about one filter type. The table of these (in
// FilterDesign.cpp) is the one list of types: menus, designer files, the design, the
// chart's handles, filter text and the user's guide's table all come from it, so adding
// a type is adding an entry.
struct FilterTypeDescription {
    FilterType type;
    const char* name;                // in tables and menus
    const char* token;               // in designer files
    bool frequency, gain, q, order;  // the parameters it uses (shelves: Q or slope S)
    bool selectable;                 // offered in the type menu
    // Biquads it takes; nullptr: one.
    int (*sections)(const FilterParams& params);
    // Its ideal sections at w0 = 2 pi f / fs with the effective Q (a shelf's slope
    // already turned into Q); false with a message for parameters it cannot make.
    bool (*design)(const FilterParams& params, double w0, double q,
                   std::vector<BiquadCoefficients>& out, std::string& error);
    HandleKind handle;
    // The handle's height in dB (Level handles: the level at the corner).
    double (*handleLevelDb)(const FilterParams& params);
    TextForm textForm;
    // Keywords read as this type, blank-separated, '_' standing for a blank inside one
    // ("All_pass" is REW's "All pass"); the first one is written.
    const char* textKeywords;
    double textDefaultQ;  // Q when a line gives none; 0: a Q or bandwidth is needed
};

const std::vector<FilterTypeDescription>& FilterTypeDescriptions();
const FilterTypeDescription& DescribeFilterType(FilterType type);
// The filter's handle height on the chart, and the gain a handle moved to `levelDb` stands
// for (HalfGain: twice the level).
double FilterHandleLevelDb(const FilterParams& params);
double GainFromHandleLevel(FilterType type, double levelDb);
// The row of the user's guide's filter type table that the description gives.
std::string FilterTypeGuideRow(const FilterTypeDescription& description);

// Which parameters a type uses.
bool TypeUsesGain(FilterType type);
bool TypeUsesQ(FilterType type);
bool TypeUsesFrequency(FilterType type);
// How many biquads the filter takes (Linkwitz-Riley and Butterworth 3rd/4th order: 2).
int SectionCount(const FilterParams& params);

// A shelf's centre (the cookbook's f0, where the level is half the gain in dB) from the
// corner frequency that "LS"/"HS" lines with a Q or a slope give, as Equalizer APO
// converts it: the centre is the corner times 10^(|gain| / 80 / S) for a low shelf and
// divided by it for a high shelf, S being the slope (dB / 12) or the slope a Q amounts to
// at that gain. NaN when the Q gives no slope (a shelf that APO cannot place either).
double ShelfCentreFromCorner(FilterType type, double cornerHz, double gainDb, double q,
                             double slope);
// Its inverse, for writing such a line.
double ShelfCornerFromCentre(FilterType type, double centreHz, double gainDb, double q,
                             double slope);
// The shelf slope S that a Q amounts to at a gain (the inverse of ShelfQFromSlope).
double ShelfSlopeFromQ(double gainDb, double q);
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
