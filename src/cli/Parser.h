#pragma once

#include <string>
#include <vector>

#include "CommandTable.h"
#include "RunOptions.h"
#include "Session.h"

namespace vqmctl {

struct ParsedCommand {
    const CommandEntry* entry;
    Command command;
};

// What the command line asks for: commands to run, or a help or the version to print.
struct ParsedLine {
    std::vector<ParsedCommand> commands;
    bool help = false;
    const CommandEntry* helpFor = nullptr;  // a command's own help; null: the whole help
    bool version = false;
};

// Splits the command line into options and commands, checking arity before anything runs.
// The options of the run and those of a command may stand anywhere, in any order, as
// --name VALUE or --name=VALUE (a unique beginning of a name will do); after "--" every
// word is a command or an operand, so a file may be named "--force".
ParsedLine Parse(const std::vector<std::string>& args, Options& options);

}  // namespace vqmctl
