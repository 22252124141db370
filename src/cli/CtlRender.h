#pragma once

#include <string>
#include <vector>

#include "CommandOption.h"

namespace vqmctl {

// The options of `render` after CONFIG|live, IN and OUT: --fs, --float.
std::vector<CommandOption> RenderOptions(const std::string& command);
const char* RenderSummary();

}  // namespace vqmctl
