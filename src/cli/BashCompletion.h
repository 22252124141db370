#pragma once

#include <string>

namespace vqmctl {

// The bash completion of vqm7740ctl, made from the command table and the run's options
// when the tool is built: its commands, each command's options and what each operand and
// option value takes. Throws std::logic_error when the tables contradict each other.
std::string BashCompletionScript();

}  // namespace vqmctl
