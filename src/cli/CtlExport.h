#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "CommandOption.h"

namespace vqm {
class TConfigDataUnit;
}

namespace vqmctl {

// The "export" command: a whole configuration (a configuration file, or the chip read
// back) as register writes for firmware, in one of three forms.

// Reports a usage problem; does not return (the session turns it into exit status 2).
using UsageFailure = std::function<void(const std::string& message)>;

// The options of "export"; the source (a file or "live") is operand 0.
const std::vector<CommandOption>& ExportOptions();
// The operands as parsed: a usage error text, empty when they are fine.
std::string CheckExportOperands(const std::vector<std::string>& operands);

struct ExportSession {
    vqm::TConfigDataUnit& image;       // with the address map loaded
    std::function<void()> readDevice;  // reads every register back (throws on a device failure)
    bool force;                        // an existing output file may be replaced
    std::ostream& out;                 // where the text goes without --output
    UsageFailure fail;
};

void RunExport(const std::vector<std::string>& operands, ExportSession& session);

// What the command does, for the help (lines without indentation).
const char* ExportSummary();

}  // namespace vqmctl
