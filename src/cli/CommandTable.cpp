/*
 * Describes the tool's commands as rows of data, so that looking up a command, listing its options
 * and checking its operands work from one source. A row ties a command's name to its positional
 * operands, a function that gives its options, an optional operand check, its help text and the
 * Session members that carry it out. FindCommand picks a row by name, OptionsOf asks that row for
 * its options, and Commands reduces the whole table to names. Positional operands and options
 * share one list of texts, so an option's slot number must continue after the row's positional
 * operands.
 */
#include "CommandTable.h"

#include "Ctl.h"
#include "CtlCrossover.h"
#include "CtlEq.h"
#include "CtlErrors.h"
#include "CtlExport.h"
#include "CtlRender.h"
#include "CtlSystem.h"
#include "OperandText.h"
#include "Session.h"
#include "blocks/Compressionunit.h"
#include "blocks/Equnit.h"

namespace vqmctl {

namespace {

// Adapts ExportOptions, which takes no argument, to the signature the table's options column
// needs; the command name is dropped.
std::vector<CommandOption> ExportCommandOptions(const std::string&) { return ExportOptions(); }

// load-channel and verify-channel: FILE, BASE, then these.
std::vector<CommandOption> ChannelOptions(const std::string&) {
    // Slots 2 and 3 follow FILE in 0 and [BASE] in 1, and BASE keeps its place even when left out.
    // CheckChannelOperands reads the same indices, so another positional operand in these rows
    // means renumbering both.
    return {
        {"--channel", "N", 2, "the EQ channel, 1 to 8, whose biquads the Q records go to"},
        {"--drc", "N", 3, "the compressor, 1 or 2, whose T, K and O the records go to"},
    };
}

// Exactly one way of placing the file, with a number that places it somewhere.
std::string CheckChannelOperands(const std::vector<std::string>& o) {
    // An empty text stands for an operand that was not given, and each comparison adds 0 or 1.
    // FILE with --channel 3 gives {FILE, "", "3", ""} and a count of 1; adding a BASE of 7 makes
    // it 2, which is refused. The list must hold at least four texts, since the indices are not
    // checked.
    const int given = !o[1].empty() + !o[2].empty() + !o[3].empty();
    if (given == 0) return "a channel file needs --channel N, --drc N or a BASE";
    if (given > 1) return "give one of --channel N, --drc N and BASE";
    try {
        // The parsed value is dropped: the call is here only so that a BASE that cannot be read is
        // refused now, through the catch below.
        if (!o[1].empty()) ParseBase(o[1]);
        // The limit in the test and in the message both come from this constant. With eight
        // channels, 0 and 9 are refused with "--channel takes 1..8", while 1 and 8 pass.
        const int channels = vqm::kEqChannelCount;
        if (!o[2].empty() &&
            (ParseInteger(o[2], "--channel") < 1 || ParseInteger(o[2], "--channel") > channels))
            return "--channel takes 1.." + std::to_string(channels);
        // The size is cast so that the comparison with the parsed number stays between signed
        // integers.
        const int compressors = static_cast<int>(vqm::kCompressors.size());
        if (!o[3].empty() &&
            (ParseInteger(o[3], "--drc") < 1 || ParseInteger(o[3], "--drc") > compressors))
            return "--drc takes 1 or " + std::to_string(compressors);
    } catch (const UsageError& e) {
        // A parse failure leaves as returned text, like the range errors above, so the caller
        // handles one form of refusal. Exceptions of other types still pass through.
        return e.message;
    }
    // An empty string means the operands are accepted.
    return std::string();
}

}  // namespace

// The table is built on the first call and lives until the program ends, so references and
// pointers to its rows stay valid. Building it calls ExportSummary, CrossoverSummaryText and
// RenderSummary, which therefore must not call CommandTable themselves: re-entering the
// initialization of a local static is undefined. Row order is also the order in which Commands and
// the bash completion list the commands.
const std::vector<CommandEntry>& CommandTable() {
    // One row per command, kept in columns (clang-format would give every field its own
    // line).
    // clang-format off
    static const std::vector<CommandEntry> commands = {
        {"read", {{"SUB"}}, Rest::None, nullptr, nullptr,
         "print the register's bytes (lower-case hex)",
         &Session::CmdRead, &Session::PrecheckRead},
        {"write", {{"SUB"}}, Rest::HexBytes, nullptr, nullptr,
         "write the register (exactly its number of bytes)",
         &Session::CmdWrite, &Session::PrecheckWrite},
        {"dump", {{"START"}, {"STOP"}, {"FILE", "FILE"}}, Rest::None, nullptr, nullptr,
         "read START..STOP (START alone when STOP is below it; never\n"
         "0xFF from below) and write those registers",
         &Session::CmdDump, &Session::PrecheckDump},
        {"load", {{"FILE", "FILE"}}, Rest::None, nullptr, nullptr,
         "store and send each record in file order, between a mute\n"
         "and an unmute of all channels; the file's own channel\n"
         "mutes (0x0F) are sent last, in the unmute's place",
         &Session::CmdLoad},
        {"load-channel", {{"FILE", "FILE"}, {"[BASE]"}}, Rest::None, &ChannelOptions,
         &CheckChannelOperands,
         "load a channel file on EQ channel N (its Q1..Q7 on the\n"
         "channel's biquads) or on compressor N (its T, K, O), or at\n"
         "BASE: Q1..Q7 go to 0x51+BASE..0x57+BASE (0 for channel 1,\n"
         "7 for channel 2, ...), T, K, O to BASE-103..BASE-101 (0:\n"
         "DRC1, 5: DRC2); a record that would leave its block is\n"
         "refused before any transfer",
         &Session::CmdLoadChannel},
        {"save", {{"FILE", "FILE"}}, Rest::None, nullptr, nullptr,
         "read back the registers of a whole configuration, write it",
         &Session::CmdSave, &Session::PrecheckSave},
        {"verify", {{"FILE", "FILE"}}, Rest::None, nullptr, nullptr,
         "read back each register the file sets; list differences", &Session::CmdVerify},
        {"verify-channel", {{"FILE", "FILE"}, {"[BASE]"}}, Rest::None, &ChannelOptions,
         &CheckChannelOperands,
         "read back the registers a channel file sets where\n"
         "load-channel puts it; list differences",
         &Session::CmdVerifyChannel},
        {"diff", {{"A", "live FILE"}, {"B", "live FILE"}}, Rest::None, nullptr, nullptr,
         "compare two files, or a file and \"live\" (the chip)", &Session::CmdDiff},
        {"convert", {{"FORM", "5.23 25.23 hex db linear"}}, Rest::Convert, nullptr, nullptr,
         "5.23 VALUE, 25.23 VALUE: decimal to 5.23 (25.23) bytes;\n"
         "hex B B B B: 5.23 bytes to decimal (8 bytes: 25.23);\n"
         "db B B B B: 5.23 bytes to decibels; linear DB: decibels\n"
         "to the linear coefficient",
         &Session::CmdConvert},
        {"response", {{"FILE|live", "live FILE"}}, Rest::None, &ResponseCommandOptions,
         &CheckResponseOperands,
         "--channel N: the channel's seven-biquad cascade as CSV\n"
         "(frequency_hz,gain_db) at every whole frequency up to fs/2;\n"
         "FILE may be a channel file (Q1..Q7 records, e.g. *.EQ774X).\n"
         "--input A --output S[,T...]: the signal path from the serial\n"
         "input to each PWM output on the chip's coefficients and\n"
         "routing (level, phase, group delay), with --sum their\n"
         "coherent and power sums, with --measured an output's driver\n"
         "multiplied in; blocks not modelled are named on stderr.\n"
         "fs from --fs, else the chip's clock register (live) or the\n"
         "file's 0x00 record, else 48000",
         &Session::CmdResponse},
        {"export", {{"FILE|live", "live FILE"}}, Rest::None, &ExportCommandOptions,
         &CheckExportOperands,
         ExportSummary(), &Session::CmdExport, &Session::PrecheckExport},
        {"eq-import", {{"FILTERS", "FILE"}}, Rest::None, &EqCommandOptions, nullptr,
         "REW / Equalizer APO filter text to a channel file\n"
         "designed at HZ, with the parameters in !PEQ lines; a text\n"
         "of more than 7 active filters is refused unless --first N\n"
         "(1-7) takes only the first N (the rest named in a note)",
         &Session::CmdEq, &Session::PrecheckEqOutput},
        {"eq-export", {{"FILE", "FILE"}}, Rest::None, &EqCommandOptions, nullptr,
         "a designer channel file's filters as filter text", &Session::CmdEq},
        {"adapters", {}, Rest::None, nullptr, nullptr,
         "list the i2c-dev buses: the adapter's name, the USB device\n"
         "it sits on (path, vendor:product, serial) and whether a\n"
         "device answers at the address (asked with a read, never\n"
         "a write)",
         &Session::CmdAdapters},
        {"eq-fit", {{"MEASUREMENT", "FILE"}}, Rest::None, &EqCommandOptions, nullptr,
         "fit N peaking filters (default 7) so that the measurement\n"
         "(REW text, .frd, CSV, Klippel or Audio Precision text;\n"
         "smoothed 1/12 octave unless asked) through them comes\n"
         "closest to the target over LO..HI (default 20:20000), with\n"
         "filters up to 10 kHz, the cascade's level over the range\n"
         "within 1 dB of 0 dB, at most 6 dB above that level and no\n"
         "boost below the low roll-off; writes a channel file with\n"
         "the parameters in !PEQ lines and prints the RMS and\n"
         "largest deviation before and after",
         &Session::CmdEq, &Session::PrecheckEqOutput},
        {"crossover", {{"SOURCE", "FILE"}}, Rest::None, &CrossoverOptions, &CheckCrossoverOperands,
         CrossoverSummaryText(), &Session::CmdCrossover, &Session::PrecheckCrossover},
        {"render", {{"CONFIG|live", "live FILE"}, {"IN", "FILE"}, {"OUT", "FILE"}}, Rest::None,
         &RenderOptions, nullptr, RenderSummary(), &Session::CmdRender, &Session::PrecheckRender},
        {"align", {{"FILE|live", "live FILE"}}, Rest::None, &AlignCommandOptions,
         &CheckAlignOperands,
         "choose the polarity and all-pass sections (in free biquads)\n"
         "that make the predicted sum of two ways (each output's path\n"
         "times its measured driver) flattest over the crossover\n"
         "region; prints the sum's deviation before and after and the\n"
         "register writes, and with --out writes the configuration\n"
         "with them (the chip is not written)",
         &Session::CmdAlign, &Session::PrecheckAlign},
    };
    // clang-format on
    return commands;
}

// Matches the whole name, case included: "verify" does not find "verify-channel". If two rows had
// the same name, the first would win.
const CommandEntry* FindCommand(const std::string& name) {
    for (const CommandEntry& entry : CommandTable())
        if (name == entry.name) return &entry;
    // Callers must test for null, which is the answer for an unknown name.
    return nullptr;
}

// The command's name is passed on because several rows can share one function, as the three eq-
// commands do with EqCommandOptions. A row without a function has no options and gives an empty
// list.
std::vector<CommandOption> OptionsOf(const CommandEntry& entry) {
    return entry.options ? entry.options(entry.name) : std::vector<CommandOption>{};
}

// The bracket in the table is therefore more than help text: "[BASE]" may be left out, "FILE|live"
// may not. The bash completion stops offering operands at the first optional one.
bool IsOptional(const Operand& positional) { return positional.name[0] == '['; }

// Builds a new list on each call, in table order, which the caller owns.
std::vector<CommandNames> Commands() {
    std::vector<CommandNames> list;
    for (const CommandEntry& entry : CommandTable()) {
        CommandNames c{entry.name, {}};
        // Only the main spelling is listed; an option's alias is left out.
        for (const CommandOption& o : OptionsOf(entry)) c.options.push_back(o.name);
        list.push_back(c);
    }
    return list;
}

}  // namespace vqmctl
