#pragma once

// The crossover command: ways designed by core (ops/Crossover) into a configuration file,
// channel files and filter text. This file reads the ways and the options.

#include <string>
#include <vector>

#include "CommandOption.h"
#include "ops/Crossover.h"

namespace vqmctl {

// Its options (the source configuration is operand 0).
std::vector<CommandOption> CrossoverOptions(const std::string& command);
// What the parser can check: every --way reads.
std::string CheckCrossoverOperands(const std::vector<std::string>& operands);

// One way from "OUT:CH:PASS:FILTER:HZ[:HZ][:OPTION...]" (see the manual page); false with
// a message naming what is wrong.
bool ParseWay(const std::string& text, vqm::CrossoverWay& way, std::string& error);

// The summary line of the command's help.
const char* CrossoverSummaryText();

}  // namespace vqmctl
