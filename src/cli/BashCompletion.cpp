#include "BashCompletion.h"

#include <cctype>
#include <stdexcept>
#include <vector>

#include "CommandTable.h"
#include "RunOptions.h"

namespace vqmctl {

namespace {

// What the completion offers for an option's value where its form ("N") names no words.
struct ValueOffer {
    const char* command;
    const char* option;
    const char* offers;
};

const ValueOffer kValueOffers[] = {
    {"eq-import", "--first", "1 2 3 4 5 6 7"},  {"crossover", "--input", "A B C D E F G H"},
    {"response", "--input", "A B C D E F G H"}, {"response", "--output", "S T U V W X Y Z"},
    {"align", "--input", "A B C D E F G H"},    {"align", "--sections", "0 1 2 3"},
};

// The offers a value form spells: "c|i2ctransfer|json" offers its words, "tilt:DB" offers
// "tilt:", FILE and OUT are file names, DIR a directory; other capitals ("N", "1/N",
// "LO:HI") are typed.
std::string OffersOfForm(const std::string& form) {
    std::string offers;
    for (size_t from = 0; from <= form.size();) {
        size_t bar = form.find('|', from);
        if (bar == std::string::npos) bar = form.size();
        const std::string part = form.substr(from, bar - from);
        from = bar + 1;
        std::string word;
        if (part == "FILE" || part == "OUT" || part == "DIR") {
            word = part == "DIR" ? "DIR" : "FILE";
        } else {
            // A placeholder after a prefix is offered as the prefix where that ends in
            // ':' or '=' ("tilt:DB"), else typed ("1/N").
            size_t k = 0;
            while (k < part.size() && !std::isupper(static_cast<unsigned char>(part[k]))) ++k;
            if (k == part.size() || (k > 0 && (part[k - 1] == ':' || part[k - 1] == '=')))
                word = part.substr(0, k);
        }
        if (!word.empty()) offers += (offers.empty() ? "" : " ") + word;
    }
    return offers;
}

std::string OffersOf(const CommandEntry& entry, const CommandOption& option) {
    for (const ValueOffer& v : kValueOffers)
        if (std::string(v.command) == entry.name && std::string(v.option) == option.name)
            return v.offers;
    return OffersOfForm(option.value);
}

// A case pattern and its branch, as one line of a bash case statement.
std::string Branch(const std::string& patterns, const std::string& body) {
    return "        " + patterns + ") " + body + " ;;\n";
}

std::string Quoted(const std::string& a, const std::string& b) { return "\"" + a + " " + b + "\""; }

void Fill(std::string& script, const std::string& mark, const std::string& text) {
    const size_t at = script.find(mark);
    if (at == std::string::npos) throw std::logic_error("the completion script has no " + mark);
    script.replace(at, mark.size(), text);
}

// The script, with the tables filled in at the @NAME@ marks: finding the command being
// typed, its operand or the option whose value the cursor is on, and offering what the
// tables say.
constexpr const char* kScript =
    R"bash(# bash completion for vqm7740ctl                  -*- shell-script -*-
# Made from vqm7740ctl's command table when it is built: a command or an option is
# added there, not here.

_vqm7740ctl_commands="@COMMANDS@"
_vqm7740ctl_run_options="@RUN_OPTIONS@"

# COMMAND: its own options.
_vqm7740ctl_options() {
    case $1 in
@OPTIONS_OF@    esac
}

# COMMAND OPTION: what the option's value takes; fails for an option without one.
_vqm7740ctl_value() {
    case "$1 $2" in
@VALUES@        *)
            case $2 in
@RUN_VALUES@                *) return 1 ;;
            esac
            ;;
    esac
}

# COMMAND N: what its positional operand N (from 0) takes; fails when every one that
# must be given is.
_vqm7740ctl_operand() {
    case "$1 $2" in
@OPERANDS@        *) return 1 ;;
    esac
}

# Offers the words of a list; FILE: file names, DIR: directories, BUSES: the i2c-dev nodes.
_vqm7740ctl_offer() {
    local w list="" files="" dirs=""
    for w in $1; do
        case $w in
            FILE) files=1 ;;
            DIR) dirs=1 ;;
            BUSES) list+=" $(compgen -G '/dev/i2c-*' | sed 's/^/i2c:/')" ;;
            *) list+=" $w" ;;
        esac
    done
    COMPREPLY=($(compgen -W "$list" -- "$cur"))
    [[ ${COMPREPLY[0]-} == *[=:] ]] && compopt -o nospace
    [[ -n $dirs ]] && _filedir -d
    [[ -n $files ]] && _filedir
}

_vqm7740ctl() {
    local cur prev words cword split=false
    _init_completion -s || return

    # The command being typed (the last word before the cursor that names one), how many
    # of its positional operands are given, and the option whose value is being typed.
    local i w cmd="" given=0 ended="" valueof=""
    for ((i = 1; i < cword; i++)); do
        w=${words[i]}
        if [[ -z $ended && $w == -- ]]; then
            ended=1
        elif [[ -z $ended && $w == -[!0-9.]* ]]; then
            if [[ $w != *=* ]] && _vqm7740ctl_value "$cmd" "$w" > /dev/null; then
                ((i + 1 == cword)) && valueof=$w
                i=$((i + 1))
            fi
        elif [[ " $_vqm7740ctl_commands " == *" $w "* ]]; then
            cmd=$w
            given=0
        else
            given=$((given + 1))
        fi
    done
    [[ $split == true ]] && valueof=$prev

    if [[ -n $valueof ]]; then
        _vqm7740ctl_offer "$(_vqm7740ctl_value "$cmd" "$valueof")"
        return
    fi
    if [[ -z $ended && $cur == -* ]]; then
        # Right after a command's name its own options; later those of the run too.
        local own
        own=$(_vqm7740ctl_options "$cmd")
        if [[ -n $own && $prev == "$cmd" ]]; then
            COMPREPLY=($(compgen -W "$own" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$own $_vqm7740ctl_run_options" -- "$cur"))
        fi
        [[ ${COMPREPLY[0]-} == *= ]] && compopt -o nospace
        return
    fi
    local offers
    if offers=$(_vqm7740ctl_operand "$cmd" "$given"); then
        _vqm7740ctl_offer "$offers"
        return
    fi
    COMPREPLY=($(compgen -W "$_vqm7740ctl_commands" -- "$cur"))
} &&
    complete -F _vqm7740ctl vqm7740ctl
)bash";

}  // namespace

std::string BashCompletionScript() {
    for (const ValueOffer& v : kValueOffers) {
        const CommandEntry* entry = FindCommand(v.command);
        bool found = false;
        if (entry)
            for (const CommandOption& o : OptionsOf(*entry))
                found = found || o.name == std::string(v.option);
        if (!found)
            throw std::logic_error(std::string("completion offers for ") + v.command + " " +
                                   v.option + ", which is no option of it");
    }
    std::string commands, options;
    for (const CommandEntry& e : CommandTable())
        commands += (commands.empty() ? "" : " ") + std::string(e.name);
    for (const GlobalOption& g : GlobalOptions())
        options += (options.empty() ? "" : " ") + std::string(g.name);

    // Each command's options, for an option word.
    std::string optionsOf;
    // The options that take a value and what the completion offers for it; a command's
    // own option comes before an option of the run with the same name, as in the parser.
    std::string values;
    // Each positional operand that must be given, and what it takes.
    std::string operands;
    for (const CommandEntry& e : CommandTable()) {
        std::string own;
        for (const CommandOption& o : OptionsOf(e)) {
            own += (own.empty() ? "" : " ") + std::string(o.name);
            if (!o.value) continue;
            std::string patterns = Quoted(e.name, o.name);
            if (o.alias) patterns += " | " + Quoted(e.name, o.alias);
            values += Branch(patterns, "echo \"" + OffersOf(e, o) + "\"");
        }
        if (!own.empty()) optionsOf += Branch(e.name, "echo \"" + own + "\"");
        // An operand that may be left out offers the next command instead.
        for (size_t k = 0; k < e.positional.size() && !IsOptional(e.positional[k]); ++k)
            operands += Branch(Quoted(e.name, std::to_string(k)),
                               std::string("echo \"") + e.positional[k].offers + "\"");
    }
    std::string run;
    for (const GlobalOption& g : GlobalOptions()) {
        if (!g.value) continue;
        std::string patterns = g.name;
        if (g.alias) patterns += std::string(" | ") + g.alias;
        run += "                " + patterns + ") echo \"" + g.offers + "\" ;;\n";
    }

    std::string script = kScript;
    Fill(script, "@COMMANDS@", commands);
    Fill(script, "@RUN_OPTIONS@", options);
    Fill(script, "@OPTIONS_OF@", optionsOf);
    Fill(script, "@VALUES@", values);
    Fill(script, "@RUN_VALUES@", run);
    Fill(script, "@OPERANDS@", operands);
    return script;
}

}  // namespace vqmctl
