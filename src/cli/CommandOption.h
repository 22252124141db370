#pragma once

#include <cstddef>

namespace vqmctl {

// One option of one command. A command's operands are a list of texts: its positional
// operands first, then one place per option; `slot` says which place the option's value
// fills. Adding an option to a command is one entry in that command's table: the parser,
// the command's --help and its usage line all come from there.
struct CommandOption {
    const char* name;             // "--fs"
    const char* value;            // what it takes, for the help ("HZ"); nullptr for a flag
    std::size_t slot;             // the operand it fills (a flag fills it with "1")
    const char* help;             // one line for the command's --help
    bool required = false;        // the command cannot run without it
    const char* alias = nullptr;  // a short form ("-o"), or none
    // It may be given more than once: its slot holds every value, in order, one a line.
    bool repeatable = false;
};

}  // namespace vqmctl
