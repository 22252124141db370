#pragma once

// Filter lists as measurement and equaliser programs write them: REW's "filter settings"
// text export and Equalizer APO's configuration text, which share the filter line
//     Filter 1: ON PK Fc 100 Hz Gain -3.0 dB Q 1.41
// (REW pads with more blanks and heads the list with lines of its own).
//
// How the types are read (the user's guide has the same table):
//   PK, PEQ    peak; Q or "BW Oct n" (bandwidth in octaves, cookbook's digital form)
//   LP, HP     2nd order, Q 0.7071          LPQ, HPQ   2nd order with Q (0.7071 if none)
//   BP, AP     with Q (0.7071 if none)      NO         notch, Q 30 if none
//   LS, HS     shelf, Fc is the MIDPOINT (half the gain in dB); Q, or slope S 0.9 if none
//   LSC, HSC   shelf, Fc is the CORNER frequency; Q 0.7071 if none, or a slope in dB
//              per octave ("LSC 12 dB"), made as shelf slope S = dB / 12
//   LS 6dB, LS 12dB, HS 6dB, HS 12dB   corner-frequency shelves of that slope
//   None, and OFF filters              kept as switched-off rows while there is room
// "Preamp: x dB" is read and reported, never applied. Lines starting with '#' and REW's
// header lines are skipped. Anything else, a filter type this reader does not know, a
// malformed filter line or more than 7 active filters is an error naming the line, and
// nothing is imported.

#include <string>
#include <vector>

#include "coeff/FilterDesign.h"

namespace vqm {

struct EqImport {
    bool ok = false;
    std::string error;      // "line 4: ..." when not ok
    ChannelDesign design;   // the rows, in file order
    bool hasPreamp = false;
    double preampDb = 0.0;
    int activeFilters = 0;
    std::vector<std::string> notes;  // what was dropped or assumed
};

// sampleRateHz converts bandwidths in octaves to Q.
EqImport ImportEqText(const std::string& text, double sampleRateHz);

// The design as filter lines in Equalizer APO's form (which REW reads as well). Rows the
// format cannot express (raw coefficients, first-order and odd-order filters) become
// comment lines and are listed in `notes`.
std::string ExportEqText(const ChannelDesign& design, double sampleRateHz,
                         std::vector<std::string>& notes);

// A line of outside text as an error message quotes it: trimmed, at most 60 characters,
// a TAB shown as \t, other control and non-ASCII bytes as \xNN (a message never carries
// raw bytes, and the user still sees which ones are there).
std::string ShownTextLine(const std::string& line);

}  // namespace vqm
