#pragma once

// Channel files (*.EQ774X) that carry the designer's parameters.
//
// The file is an ordinary EQ parameter file: records "Q1".."Q7" with each biquad's 20
// bytes, loadable by the EQ panel's LOAD and `vqm7740ctl load-channel` into any channel.
// Each record is preceded by a comment line that every loader skips,
//     !PEQ Q3 ON PK Fc 1000 Gain -3 Q 1.41 S 0 N 2
// (with " T BW" and the like at the end when the row came from filter text written another
// way, so that exporting it again spells it as it was)
// and one line gives the rate the bytes were made for, "!PEQ FS 48000". Reopened, the
// parameters come back; a row whose bytes no longer match its parameters at that rate
// (the file was edited by hand) and every row of a file without parameter lines opens as
// raw coefficients.

#include <string>
#include <vector>

#include "coeff/FilterDesign.h"

namespace vqm {

// The file text (CR LF line ends) of a designed channel. The rows' bytes come from
// `result`, which must be DesignChannel(design, sampleRateHz) and ok.
std::string DesignerFileText(const ChannelDesign& design, const ChannelResult& result,
                             double sampleRateHz);

struct DesignerFileRead {
    bool ok = false;
    std::string error;
    ChannelDesign design;
    double sampleRateHz = 0.0;  // from the file's FS line, else the fallback given
    bool hadParameters = false;
    std::vector<std::string> notes;
};

// Reads a channel file's Q1..Q7 records and parameter lines (content with any line
// ends). A file with no Q record at all is an error; biquads it does not set open as Off.
DesignerFileRead ReadDesignerFile(const std::string& content, double fallbackSampleRateHz);

// The seven biquads of a channel file as the panel would load them (Q1..Q7 records;
// missing ones are absent from `present`).
bool ReadChannelFileSections(const std::string& content,
                             std::array<SectionBytes, kDesignBiquads>& sections,
                             std::array<bool, kDesignBiquads>& present);

}  // namespace vqm
