/*
 * Builds the help texts from the command and option tables, so that a new table entry shows up in
 * them without further work. The tables' text is joined into one string, broken into lines and
 * padded to fixed columns. A usage line passes through three steps in a fixed order: it is made
 * with a glue character between option and value, wrapped, and only then are the glue characters
 * turned into blanks.
 */
#include "Help.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "Ctl.h"
#include "RunOptions.h"

namespace vqmctl {

namespace {

// Words of `text` in lines of at most `width` columns; the first line starts at column
// `start`, the later ones are indented by `indent`.
std::string Wrap(const std::string& text, size_t width, size_t indent, size_t start = 0) {
    // Reading by words drops the text's own line breaks and runs of blanks.
    std::istringstream words(text);
    std::string result, word;
    size_t column = start;
    bool lineEmpty = true;
    while (words >> word) {
        // The 1 is the blank before the word. A line's first word is placed without this test, so
        // a word wider than the line stands alone and overruns instead of causing empty lines.
        if (!lineEmpty && column + 1 + word.size() > width) {
            result += "\n" + std::string(indent, ' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            result += ' ';
            ++column;
        }
        result += word;
        column += word.size();
        lineEmpty = false;
    }
    return result;
}

// Holds an option and its value together through Wrap.
constexpr char kGlue = '\x01';

// Must run after Wrap: the glue character is not white space, so Wrap sees one word, and it is as
// wide as the blank that replaces it, so the measured columns still hold.
std::string Unglue(std::string text) {
    std::replace(text.begin(), text.end(), kGlue, ' ');
    return text;
}

// Each command's usage and what it does, from the command table.
std::string CommandsHelp() {
    constexpr size_t kColumn = 27;
    std::string text;
    for (const CommandEntry& entry : CommandTable()) {
        // The first line is measured from column 2, for the margin added below. Later lines
        // already carry their whole indent: for a name of four letters that is 8, one column
        // deeper than the first operand.
        const std::string usage =
            Unglue(Wrap(UsageOf(entry, kGlue), 88, 4 + std::strlen(entry.name), 2));
        std::string summary = entry.summary;
        std::vector<std::string> lines;
        // Pushes at least one line, even for an empty summary, so lines[0] below exists.
        for (size_t from = 0;;) {
            const size_t nl = summary.find('\n', from);
            lines.push_back(summary.substr(from, nl == std::string::npos ? nl : nl - from));
            if (nl == std::string::npos) break;
            from = nl + 1;
        }
        size_t first = 0;
        // Usage and summary share a line only if a blank still fits between them: 2 + 24 + 1 = 27,
        // so a usage of up to 24 characters. Otherwise the whole summary starts on the next line.
        if (usage.find('\n') == std::string::npos && usage.size() + 3 <= kColumn) {
            text += "  " + usage + std::string(kColumn - 2 - usage.size(), ' ') + lines[0] + "\n";
            first = 1;
        } else {
            text += "  " + usage + "\n";
        }
        for (size_t k = first; k < lines.size(); ++k)
            text += std::string(kColumn, ' ') + lines[k] + "\n";
    }
    return text;
}

// The options of the run and what each does, from their table.
std::string RunOptionsHelp() {
    constexpr size_t kColumn = 19;
    std::string text;
    for (const GlobalOption& o : GlobalOptions()) {
        std::string left = "  " + std::string(o.alias ? std::string(o.alias) + ", " : "") + o.name;
        if (o.value) left += std::string(" ") + o.value;
        left += std::string(kColumn - left.size(), ' ');
        std::string help = o.help;
        // Indents the later lines of a help text to the same column as its first. The search goes
        // on behind the line break just handled, so each break is indented once.
        for (size_t p = help.find('\n'); p != std::string::npos; p = help.find('\n', p + 1))
            help.insert(p + 1, kColumn, ' ');
        text += left + help + "\n";
    }
    return text;
}

}  // namespace

// Positional operands come first, then the open-ended ones, then the options in table order. A
// required option stands bare, another one in brackets, and a repeatable one is followed by dots:
// "[--x N]...". Only the gap between an option and its value uses inner; the other blanks remain
// places to break the line.
std::string UsageOf(const CommandEntry& entry, char inner) {
    std::string usage = entry.name;
    for (const Operand& p : entry.positional) usage += std::string(" ") + p.name;
    if (entry.rest == Rest::HexBytes) usage += " HEX...";
    if (entry.rest == Rest::Convert) usage += " VALUE...";
    for (const CommandOption& o : OptionsOf(entry)) {
        std::string text = o.name;
        if (o.value) text += inner + std::string(o.value);
        usage += o.required ? " " + text : " [" + text + "]";
        if (o.repeatable) usage += "...";
    }
    return usage;
}

std::string CommandHelp(const CommandEntry& entry) {
    const std::string prefix = "Usage: vqm7740ctl [OPTIONS] ";
    // Later lines align under the first operand: the prefix has 28 characters, so a name of four
    // letters gives column 28 + 4 + 1 = 33.
    std::string text = prefix +
                       Unglue(Wrap(UsageOf(entry, kGlue), 88,
                                   prefix.size() + std::strlen(entry.name) + 1, prefix.size())) +
                       "\n\n";
    std::string summary = entry.summary;
    for (size_t p; (p = summary.find('\n')) != std::string::npos;) summary[p] = ' ';
    text += Wrap(summary, 88, 0) + "\n";
    const std::vector<CommandOption> options = OptionsOf(entry);
    if (!options.empty()) {
        text += "\nOptions of " + std::string(entry.name) + ":\n";
        for (const CommandOption& o : options) {
            std::string left =
                "  " + std::string(o.alias ? std::string(o.alias) + ", " : "") + o.name;
            if (o.value) left += std::string(" ") + o.value;
            // The help starts in column 26. A left part of up to 25 characters is padded to it,
            // leaving at least one blank; a longer one keeps its own line and the help begins
            // below it.
            left +=
                left.size() < 26 ? std::string(26 - left.size(), ' ') : "\n" + std::string(26, ' ');
            // The start of 26 counts the left part already written, so the first line breaks at
            // the same width as the others.
            text += left +
                    Wrap(std::string(o.help) + (o.required ? " (required)" : "") +
                             (o.repeatable ? " (may be given more than once)" : ""),
                         88, 26, 26) +
                    "\n";
        }
    }
    text +=
        "\nThe options of the whole run (--link, --dir, --force, ...) may stand anywhere:\n"
        "see vqm7740ctl --help.\n";
    return text;
}

std::string HelpText() {
    return R"(Usage: vqm7740ctl [OPTIONS] COMMAND... 

Programs and checks a VQM7740 from scripts, with the address map, configuration files
and link rules of the configuration tool. Several commands run in order in one session.

Options of the whole run, anywhere on the line, also among a command's own options and in
any order (--option VALUE or --option=VALUE; "--" ends the options):
)" + RunOptionsHelp() +
           R"(
Commands (SUB, START, STOP: hexadecimal subaddress, with or without 0x; FILE "-":
standard input for load, load-channel, verify, verify-channel, diff and response,
standard output for save and dump; "vqm7740ctl COMMAND --help": the command's own help):
)" + CommandsHelp() +
           R"(
Exit status: 0 success; 1 the device failed or no adapter was found (the link's error
text, the subaddress and the system's reason on standard error), standard output took
not all of the output, or an error was found after the chip had been written; 2 bad
usage or a file that cannot be read or written (nothing was sent: what can be checked
without a transfer is checked for every command first); 3 verify or diff found
differences.

Example: vqm7740ctl --link sim load a.cfg read 0x41 verify a.cfg
)";
}
}  // namespace vqmctl
