#pragma once

#include <string>
#include <vector>

#include "CommandOption.h"

namespace vqmctl {

class Session;
struct Command;

// What a command takes after its positional operands.
enum class Rest {
    None,
    HexBytes,  // hexadecimal byte tokens for as long as they come
    Convert,   // hex and db: byte tokens as HexBytes; the other forms: exactly one value
};

// A positional operand of a command.
struct Operand {
    const char* name;  // for the usage line; "[BASE]": one that may be left out
    // What the completion offers for it: words, and FILE for file names.
    const char* offers = "";
};

// One command of the tool: adding a command is one entry in the table and its Session
// method; adding an option to a command is one entry in its option table. The parser, the
// help and the bash completion all come from here.
struct CommandEntry {
    const char* name;
    std::vector<Operand> positional;
    Rest rest;
    std::vector<CommandOption> (*options)(const std::string& command);  // null: none
    // A check of the parsed operands that needs no file and no device; "" when fine.
    std::string (*check)(const std::vector<std::string>& operands);
    const char* summary;  // for the help, lines without indentation
    void (Session::*run)(const Command&);
    // What can be found wrong before the run's first transfer (the registers it names, the
    // files it will write); null: nothing more than the parser found.
    void (Session::*precheck)(const Command&) = nullptr;
};

// Every command, in the order the help lists them.
const std::vector<CommandEntry>& CommandTable();
const CommandEntry* FindCommand(const std::string& name);
std::vector<CommandOption> OptionsOf(const CommandEntry& entry);

// "[BASE]": a positional operand that may be left out; a command's name is never taken
// for it.
bool IsOptional(const Operand& positional);

}  // namespace vqmctl
