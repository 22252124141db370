/*
 * Turns the command line into a list of commands with their operands and fills in the options of
 * the whole run. One pass goes over the words, and each word is tried as an option, then as a
 * positional operand of the current command, then as a further operand, and last as the name of
 * the next command. Operands live in one vector per command, indexed by position or by option
 * slot, with an empty string for what was not given. A command is checked when the next one begins
 * or the line ends.
 */
#include "Parser.h"

#include <algorithm>
#include <cctype>

#include "CtlErrors.h"
#include "Help.h"
#include "OperandText.h"

namespace vqmctl {

namespace {

// A word that names an option: "-" alone is standard input or output, and "-0.1" a number.
bool IsOptionWord(const std::string& w) {
    return w.size() >= 2 && w[0] == '-' &&
           !(std::isdigit(static_cast<unsigned char>(w[1])) || w[1] == '.');
}

// Whether the command takes `word` as one more operand after its positional ones.
bool TakesMore(const Command& c, const CommandEntry& entry, const std::string& word) {
    switch (entry.rest) {
        case Rest::None:
            return false;
        case Rest::HexBytes:
            // A command's name wins over a hex byte, so a name made of one or two hex digits would
            // end the list.
            return IsHexByteToken(word) && !FindCommand(word);
        case Rest::Convert:
            if (c.operands[0] == "hex" || c.operands[0] == "db")
                return IsHexByteToken(word) && !FindCommand(word);
            // The kind is operand 0 and the value operand 1, so these kinds take a single value.
            return c.operands.size() < 2;
    }
    return false;
}

// The checks a command's words allow before anything runs: its operands and required
// options are there, and its own check passes.
void FinishCommand(const ParsedCommand& p, size_t positionalTaken) {
    const CommandEntry& e = *p.entry;
    // Looks only at the first operand not taken, so in the table the required operands have to
    // stand before the optional ones.
    if (positionalTaken < e.positional.size() && !IsOptional(e.positional[positionalTaken])) {
        const std::string name = e.positional[positionalTaken].name;
        const std::string what = name == "FILE|live" ? "source (a file or live)" : name;
        throw UsageError{"missing " + what + " (" + UsageOf(e) + ")"};
    }
    if (e.rest == Rest::Convert && p.command.operands.size() < 2 &&
        p.command.operands[0] != "hex" && p.command.operands[0] != "db")
        throw UsageError{"missing value to convert (" + UsageOf(e) + ")"};
    // Naming all the required options shows the whole form, not only the part left out.
    std::string required;
    bool missing = false;
    for (const CommandOption& o : OptionsOf(e)) {
        if (!o.required) continue;
        // An empty value counts as not given, so "--name=" does not satisfy a required option.
        missing = missing || p.command.operands[o.slot].empty();
        required += (required.empty() ? "" : " and ") + std::string(o.name) +
                    (o.value ? std::string(" ") + o.value : std::string());
    }
    if (missing) throw UsageError{std::string(e.name) + " needs " + required};
    // Comes last, so the command's own check can rely on the required operands and options being
    // there.
    if (e.check) {
        const std::string error = e.check(p.command.operands);
        if (!error.empty()) throw UsageError{error};
    }
}

}  // namespace

ParsedLine Parse(const std::vector<std::string>& args, Options& options) {
    ParsedLine line;
    // Points at the last element of line.commands. Adding a command may move the elements, so this
    // is set again right after each push_back.
    ParsedCommand* current = nullptr;
    std::vector<CommandOption> currentOptions;
    size_t positionalTaken = 0;
    bool optionsEnded = false;
    auto finish = [&] {
        if (current) FinishCommand(*current, positionalTaken);
    };
    for (size_t i = 0; i < args.size();) {
        const std::string word = args[i++];
        // Holds for the rest of the line, not just for the current command; a second "--" is an
        // ordinary word.
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
            continue;
        }
        // Lets the value of a conversion start like an option, such as "-inf", by asking before
        // the option test whether the command still wants a word.
        const bool anyWord = current && positionalTaken == current->entry->positional.size() &&
                             current->entry->rest == Rest::Convert &&
                             TakesMore(current->command, *current->entry, word);
        if (!optionsEnded && !anyWord && IsOptionWord(word)) {
            // Only a word with two dashes is split, at its first "=": "--link=sim" gives "--link"
            // and "sim". A short alias takes its value from the next word.
            const size_t eq = word.rfind("--", 0) == 0 ? word.find('=') : std::string::npos;
            const std::string name = word.substr(0, eq);
            // An exact name first, then a unique beginning of one.
            const CommandOption* commandOption = nullptr;
            const GlobalOption* global = nullptr;
            // The command's own options come before those of the run, so a name in both tables
            // means the command's.
            for (const CommandOption& o : currentOptions)
                if (name == o.name || (o.alias && name == o.alias)) commandOption = &o;
            for (const GlobalOption& g : GlobalOptions())
                if (!commandOption && (name == g.name || (g.alias && name == g.alias))) global = &g;
            // A bare "--" before "=" is left out, since it would begin every long name. Matches
            // are counted over both tables together, so past this block exactly one of the two
            // pointers is set: "--fo" means "--force" if no other name starts that way.
            if (!commandOption && !global && name.rfind("--", 0) == 0 && name.size() > 2) {
                std::string candidates;
                int found = 0;
                for (const CommandOption& o : currentOptions) {
                    if (std::string(o.name).rfind(name, 0) != 0) continue;
                    commandOption = &o;
                    candidates += (found++ ? ", " : "") + std::string(o.name);
                }
                for (const GlobalOption& g : GlobalOptions()) {
                    if (std::string(g.name).rfind(name, 0) != 0) continue;
                    global = &g;
                    candidates += (found++ ? ", " : "") + std::string(g.name);
                }
                if (found > 1)
                    throw UsageError{"ambiguous option " + name + " (" + candidates + ")"};
            }
            if (!commandOption && !global) throw UsageError{"unknown option: " + name};
            const bool takesValue =
                commandOption ? commandOption->value != nullptr : global->value != nullptr;
            const std::string shown = commandOption ? commandOption->name : global->name;
            std::string value;
            if (eq != std::string::npos) {
                if (!takesValue) throw UsageError{shown + " takes no value"};
                value = word.substr(eq + 1);
            } else if (takesValue) {
                if (i >= args.size()) throw UsageError{"missing value of " + shown};
                // The next word is the value whatever it looks like, even if it starts with a
                // dash.
                value = args[i++];
            }
            if (commandOption) {
                // current is set here, because currentOptions is empty until a command has begun.
                std::string& slot = current->command.operands[commandOption->slot];
                // Repeated values are joined by line breaks for the command to split. Any other
                // option keeps the last value given, and one without a value stores "1" so that
                // its slot is not empty.
                if (commandOption->repeatable && takesValue && !slot.empty())
                    slot += "\n" + value;
                else
                    slot = takesValue ? value : "1";
                continue;
            }
            switch (global->id) {
                case Global::Link:
                    options.link = value;
                    options.linkGiven = true;
                    break;
                case Global::Address:
                    options.address = value;
                    options.addressGiven = true;
                    break;
                case Global::Dir:
                    options.dir = value;
                    break;
                case Global::Trace:
                    options.trace = true;
                    break;
                case Global::Json:
                    options.json = true;
                    break;
                case Global::NoMute:
                    options.mute = false;
                    break;
                case Global::Force:
                    options.force = true;
                    break;
                // Version and help return at once without finish, so "COMMAND --help" works
                // although the command's operands are missing.
                case Global::Version:
                    line.version = true;
                    return line;
                case Global::Help:
                    // The help of the command it stands in, or of the next one named.
                    line.help = true;
                    line.helpFor = current ? current->entry : nullptr;
                    for (size_t k = i; !line.helpFor && k < args.size(); ++k)
                        line.helpFor = FindCommand(args[k]);
                    return line;
            }
            continue;
        }
        // A required operand takes any word, even a command's name; an optional one gives way to a
        // command's name, which then starts the next command.
        if (current && positionalTaken < current->entry->positional.size() &&
            !(IsOptional(current->entry->positional[positionalTaken]) && FindCommand(word))) {
            current->command.operands[positionalTaken++] = word;
            continue;
        }
        if (current && TakesMore(current->command, *current->entry, word)) {
            current->command.operands.push_back(word);
            continue;
        }
        const CommandEntry* entry = FindCommand(word);
        if (!entry) throw UsageError{"unknown command: " + word};
        // Has to run before current and positionalTaken are changed for the new command, as it
        // checks the previous one with them.
        finish();
        currentOptions = OptionsOf(*entry);
        // Room for the positional operands and the highest option slot: two operands and a highest
        // slot of 5 give 6 entries, all empty at first.
        size_t slots = entry->positional.size();
        for (const CommandOption& o : currentOptions) slots = std::max(slots, o.slot + 1);
        line.commands.push_back({entry, Command{entry->name, std::vector<std::string>(slots)}});
        current = &line.commands.back();
        positionalTaken = 0;
        // Cut back to the positional operands, so that push_back puts the first further word right
        // behind them, where the size tests for conversions expect it.
        if (entry->rest != Rest::None) current->command.operands.resize(entry->positional.size());
    }
    // The last command has no successor to set off its check.
    finish();
    return line;
}

}  // namespace vqmctl
