#pragma once

// The parametric-EQ commands of vqm7740ctl. They need no device: they turn REW /
// Equalizer APO filter text into designer channel files and back. The work is done by
// core (coeff/FilterDesign, coeff/EqText, regimage/DesignerFile); this file only reads
// operands, files and prints.

#include <cstddef>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "CommandOption.h"

namespace vqmctl {

bool IsEqCommand(const std::string& name);

// The options of an eq command (its file is operand 0; each option fills its slot).
std::vector<CommandOption> EqCommandOptions(const std::string& name);

// Runs an eq command. Gives an error text (the command failed, nothing was written),
// empty on success.
std::string RunEqCommand(const std::string& name, const std::vector<std::string>& operands,
                         bool force, bool json, std::ostream& out, std::ostream& err);

// For `response FILE`: when the file is a channel file (Q1..Q7 records), its biquads are
// put into `registers` as the channel's subaddresses. Gives the rate written in a
// designer file ("!PEQ FS"), or 0.
double AddChannelFileBiquads(const std::string& content, int channel,
                             std::map<int, std::vector<uint8_t>>& registers);

}  // namespace vqmctl
