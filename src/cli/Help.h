#pragma once

#include <string>

#include "CommandTable.h"

namespace vqmctl {

// The help texts, made from the command table and the table of the run's options.

// The usage line of a command, from its table entry. `inner` joins an option and its
// value, so that a line break can be kept out of the pair.
std::string UsageOf(const CommandEntry& entry, char inner = ' ');
// "vqm7740ctl COMMAND --help".
std::string CommandHelp(const CommandEntry& entry);

}  // namespace vqmctl
