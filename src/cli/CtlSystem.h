#pragma once

#include <string>
#include <vector>

#include "CommandOption.h"

namespace vqmctl {

// The loudspeaker-system commands: `response` of the signal path (its --input/--output
// form; `response --channel` is the channel cascade of Commands.cpp) and `align`.

// The options of response and of align, with their operand slots.
std::vector<CommandOption> ResponseCommandOptions(const std::string& command);
std::vector<CommandOption> AlignCommandOptions(const std::string& command);

// The checks of their operands that need no file and no device; "" when fine.
std::string CheckResponseOperands(const std::vector<std::string>& operands);
std::string CheckAlignOperands(const std::vector<std::string>& operands);

// Operand slots shared with Commands.cpp.
enum ResponseSlot : std::size_t {
    kResponseSource = 0,
    kResponseChannel = 1,
    kResponseFs = 2,
    kResponseInput = 3,
    kResponseOutput = 4,
    kResponseSum = 5,
    kResponseCsv = 6,
    kResponseRange = 7,
    kResponsePerOctave = 8,
    kResponseMeasured = 9,
};
enum AlignSlot : std::size_t {
    kAlignSource = 0,
    kAlignInput = 1,
    kAlignOutput = 2,
    kAlignFs = 3,
    kAlignRange = 4,
    kAlignSections = 5,
    kAlignOut = 6,
    kAlignKeepPolarity = 7,
};

// "S=woofer.frd,T=tweeter.frd" into its letters and files (a file name may hold commas
// unless one is followed by a letter and '='); false with a message.
struct OutputFile {
    char output;
    std::string file;
};
bool ParseOutputFiles(const std::string& text, const char* option, std::vector<OutputFile>& out,
                      std::string& error);

}  // namespace vqmctl
