#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace vqm {
class TConfigDataUnit;
}

namespace vqmctl {

// The "export" command: a whole configuration (a configuration file, or the chip read
// back) as register writes for firmware, in one of three forms.

// Reports a usage problem; does not return (the session turns it into exit status 2).
using UsageFailure = std::function<void(const std::string& message)>;

// Takes the words of "export" from args at i: --format FORMAT, optionally --output FILE,
// then the source. Returns the operands {format, output, source}.
std::vector<std::string> ParseExportOperands(const std::vector<std::string>& args, size_t& i,
                                             const UsageFailure& fail);

struct ExportSession {
    vqm::TConfigDataUnit& image;       // with the address map loaded
    std::function<void()> readDevice;  // reads every register back (throws on a device failure)
    bool force;                        // an existing output file may be replaced
    std::ostream& out;                 // where the text goes without --output
    UsageFailure fail;
};

void RunExport(const std::vector<std::string>& operands, ExportSession& session);

// The help lines of the command.
const char* ExportHelpText();

}  // namespace vqmctl
