#pragma once

// Filter lists as measurement and equaliser programs write them: REW's "filter settings"
// text export and Equalizer APO's configuration text, which share the filter line
//     Filter 1: ON PK Fc 100 Hz Gain -3.0 dB Q 1.41
// (REW pads with more blanks and heads the list with lines of its own).
//
// Lines are read as Equalizer APO reads them (its parser decides where a text is unclear):
//   PK, PEQ, Modal  peak; Q or "BW Oct n" (bandwidth in octaves, cookbook's digital form)
//   LP, HP, LPQ, HPQ  2nd order, Q 0.7071 if none    BP  Q 0.7071 if none
//   AP  needs a Q                                    NO  notch, Q 30 if none
//   REW's own names: "Notch", "All pass", "LP1"/"HP1" (1st order, which Equalizer APO
//   has no line for), and "LP Q", "LS Q", ... (the type's Q comes later in the line)
//   LSC, HSC   shelf at its centre frequency (the cookbook's f0), with a Q or a slope
//              in dB per octave ("LSC 12dB", S = dB / 12)
//   LS, HS     with a Q or a slope ("LS 6dB", "HS 12dB"): Fc is the corner frequency;
//              the centre is Fc times (low) or over (high) 10^(|gain| / 80 / S)
//   LS, HS, LSC, HSC with neither: slope S 0.9 at the centre
//   None, and OFF filters              kept as switched-off rows while there is room
// A frequency of five or more characters with '.' fourth from the end ("8.000") is in
// thousands, as REW writes it in such locales; no-break spaces group thousands. "Preamp: x
// dB" is read and reported, never applied. Lines that name no command (headings, REW's
// header, '#' comments) and commands Equalizer APO does not know are passed over, and
// the notes say so. REW's "formatted text" export (a table headed "Number, Enabled,
// Control, Type, ...") is read as well. A filter type this reader does not know, a
// malformed filter line, an Equalizer APO command other than Filter and Preamp, or more
// than 7 active filters (unless only the first N are asked for) is an error naming the
// line, and nothing is imported.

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
    // Active filters the text holds: more than activeFilters when only the first ones
    // were taken, more than 7 when the text was refused for that (the one error a
    // smaller selection mends).
    int activeInText = 0;
    std::vector<std::string> notes;  // what was dropped, passed over or assumed
};

struct EqImportOptions {
    // Take only the first N active filters (1..7) of a text that has more, leaving the
    // rest out with a note; 0: such a text is refused.
    int firstActive = 0;
};

// sampleRateHz converts bandwidths in octaves to Q.
EqImport ImportEqText(const std::string& text, double sampleRateHz,
                      const EqImportOptions& options = {});

// The design as filter lines in Equalizer APO's form (which REW reads as well), headed by a
// "Preamp:" line of minus the cascade's highest level, so the text does not clip where it
// is used. Every number has the fewest digits that still give the same coefficient bytes
// at this rate when read back. Rows the format cannot express (raw coefficients,
// first-order and odd-order filters) become comment lines and are listed in `notes`.
std::string ExportEqText(const ChannelDesign& design, double sampleRateHz,
                         std::vector<std::string>& notes);

// A line of outside text as an error message quotes it: trimmed, at most 60 characters,
// a TAB shown as \t, other control and non-ASCII bytes as \xNN (a message never carries
// raw bytes, and the user still sees which ones are there).
std::string ShownTextLine(const std::string& line);

}  // namespace vqm
