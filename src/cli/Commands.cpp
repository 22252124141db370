/*
 * Carries out the tool's commands as methods of one session, which share the register image, the
 * link, the options and the output streams. Operands come by position, and an empty string stands
 * for one that was not given. A method checks its input, moves registers between image and chip
 * where it needs them, and hands its result to Report as a text and a JSON object. Trouble leaves
 * a method as an exception: UsageError for bad input, DeviceError for the device. Differences
 * found by verify or diff are no error and set the session's differences flag, which Run turns
 * into the exit status.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>

#include "CtlEq.h"
#include "CtlErrors.h"
#include "CtlExport.h"
#include "CtlSystem.h"
#include "OperandText.h"
#include "Session.h"
#include "blocks/ChannelFilePlacement.h"
#include "blocks/Dataclocksunit.h"
#include "blocks/Equnit.h"
#include "blocks/Volumeunit.h"
#include "coeff/BiquadResponse.h"
#include "coeff/Conversions.h"
#include "link/AdapterList.h"
#include "ops/DeviceOperations.h"
#include "regimage/ConfigDiff.h"
#include "regimage/ConfigFileReader.h"

// What each command does, as methods of the run's session.

namespace vqmctl {

namespace {

// Starts the JSON object of a result with the command's name, so that a script can tell the lines
// apart when one run holds several commands.
Json CommandJson(const std::string& name) {
    Json j;
    j["command"] = name;
    return j;
}

}  // namespace

// RunExport does the work on the session's image and gets all it needs in the ExportSession, so
// the export code does not have to know Session.
void Session::CmdExport(const Command& c) {
    // A live export reads back only the registers a whole-configuration file holds, and a
    // failure names the register.
    const std::string target = c.operands[2].empty() ? std::string("the output") : c.operands[2];
    // The read-back is handed over as a function, so registers are transferred only once RunExport
    // calls it. The last function turns an error text into the UsageError that Run catches.
    ExportSession s{Image(), [this, target] { ReadAll(Image().SavedRegisterList(), target); },
                    options_.force, out_, [](const std::string& m) { throw UsageError{m}; }};
    RunExport(c.operands, s);
    CheckOutput();
}

// The command's name is passed on with the operands, so this one method can serve several table
// entries. An empty return text means success, and any other text becomes the usage error.
void Session::CmdEq(const Command& c) {
    const std::string error =
        RunEqCommand(c.name, c.operands, options_.force, options_.json, out_, err_);
    if (!error.empty()) throw UsageError{error};
    CheckOutput();
}

// Works on the bus list and the device nodes directly, without the session's link or image. The
// two roots come from the environment, so tests can point them at a directory tree of their own.
void Session::CmdAdapters(const Command&) {
    const std::vector<vqm::I2cAdapterInfo> adapters =
        vqm::ListI2cAdapters(env_.sysfsRoot, env_.devRoot);
    const std::string address = vqm::AddressText(options_.address7);
    for (const vqm::I2cAdapterInfo& a : adapters) {
        // Each bus is probed at the run's 7-bit address, the one set with --address or the
        // environment, not scanned for whatever may answer.
        const vqm::AddressProbe probe = vqm::ProbeAddress(a.node, options_.address7);
        Json j = CommandJson("adapters");
        j["node"] = a.node;
        j["bus"] = a.bus;
        j["name"] = a.name;
        std::string usb = "not on USB";
        // An adapter without a USB path gets a null here instead of an object with empty fields,
        // and a missing serial number is a null inside that object in the same way.
        if (a.usbPath.empty()) {
            j["usb"] = nullptr;
        } else {
            Json u;
            u["path"] = a.usbPath;
            u["vendor"] = a.vendorId;
            u["product"] = a.productId;
            u["serial"] = a.serial.empty() ? Json(nullptr) : Json(a.serial);
            j["usb"] = u;
            usb = "USB " + a.usbPath + " (" + a.vendorId + ":" + a.productId +
                  (a.serial.empty() ? std::string() : ", serial " + a.serial) + ")";
        }
        j["address"] = address;
        std::string answer;
        // The answer has three states, and JSON keeps them apart as true, false and null. Writing
        // false for the unknown case would tell a script that the address is free when nobody
        // could find out.
        switch (probe.answer) {
            case vqm::AddressProbe::Answer::Answers:
                j["answers"] = true;
                answer = "a device answers at " + address;
                break;
            case vqm::AddressProbe::Answer::Silent:
                j["answers"] = false;
                answer = "no device answers at " + address;
                break;
            case vqm::AddressProbe::Answer::Unknown:
                j["answers"] = nullptr;
                answer = "cannot tell whether a device answers at " + address;
                break;
        }
        if (!probe.detail.empty()) {
            j["detail"] = probe.detail;
            answer += " (" + probe.detail + ")";
        }
        Report(a.node + ": \"" + a.name + "\", " + usb + "; " + answer, j);
    }
    // The closing line comes also with no bus at all, where the loop above reports nothing, so a
    // script can rely on a count, which is then 0.
    Json j = CommandJson("adapters");
    j["buses"] = adapters.size();
    j["address"] = address;
    Report(adapters.empty() ? "no i2c-dev buses (is the i2c-dev module loaded?)"
                            : std::to_string(adapters.size()) + " i2c-dev bus(es)",
           j);
}

// The text result is the bare bytes, ready for use in a shell; the subaddress and the register's
// name appear only in the JSON object.
void Session::CmdRead(const Command& c) {
    int sub = ParseSubaddress(c.operands[0]);
    std::vector<uint8_t> bytes = ReadRegister(sub);
    Json j = CommandJson("read");
    j["subaddress"] = SubText(sub);
    j["name"] = RegisterName(sub);
    AddBytes(j, "bytes", "values", bytes);
    Report(HexText(bytes), j);
}

// The subaddress is the first operand and the bytes follow it, so a register of 4 bytes needs 5
// operands. A partial write is refused, and so is an unknown register, both before the image or
// the chip is touched.
void Session::CmdWrite(const Command& c) {
    int sub = ParseSubaddress(c.operands[0]);
    uint32_t size = Image().GetRegisterSize(sub);
    if (size == 0) throw UsageError{"no register at " + SubText(sub)};
    if (c.operands.size() - 1 != size)
        throw UsageError{"register " + SubText(sub) + " has " + std::to_string(size) + " bytes, " +
                         std::to_string(c.operands.size() - 1) + " given"};
    std::vector<uint8_t> bytes;
    // A single digit is padded to a pair before the conversion: "5" becomes "05" and gives the
    // byte 5.
    for (size_t i = 1; i < c.operands.size(); ++i)
        bytes.push_back(
            vqm::HexPairToByte(c.operands[i].size() == 1 ? "0" + c.operands[i] : c.operands[i]));
    // The image must hold the new bytes first, because SendRegister is told the subaddress only.
    Image().SetRegister(sub, bytes);
    SendRegister(sub);
    Json j = CommandJson("write");
    j["subaddress"] = SubText(sub);
    AddBytes(j, "bytes", "values", bytes);
    // The text half is empty; what was written is stated in the JSON object alone.
    Report("", j);
}

void Session::CmdDump(const Command& c) {
    // Given 0x20 and 0x10, last becomes 0x20 and the range is that one register. Because last is
    // at least first, the walk below has a first and a last element to name.
    const int first = ParseSubaddress(c.operands[0]);
    // A stop below the start reads the start register alone, as the register window does.
    const int last = std::max(first, ParseSubaddress(c.operands[1]));
    const std::string& file = c.operands[2];
    // The target is checked before the registers are read, so a file that cannot be written is
    // found without the transfers.
    CheckTarget(file);
    // The dump holds exactly the registers read: the walk never reaches 0xFF from below.
    const std::vector<int> subs =
        vqm::TConfigDataUnit::RangeWalk(static_cast<uint8_t>(first), static_cast<uint8_t>(last));
    ReadAll(subs, file);
    WriteOutput(file, Image().RegisterListText(subs),
                "the dump of " + SubText(subs.front()) + ".." + SubText(subs.back()) + " (" +
                    std::to_string(subs.size()) + " register(s))");
    // The dump itself went to standard output, and a report line after it would end up inside the
    // dump.
    if (file == "-") return;
    Json j = CommandJson("dump");
    j["first"] = SubText(subs.front());
    j["last"] = SubText(subs.back());
    j["file"] = file;
    Report("dumped " + SubText(subs.front()) + ".." + SubText(subs.back()) + " to " + file, j);
}

namespace {

// The base a channel command places its file at: BASE, --channel N or --drc N.
int ChannelBaseOf(const Command& c) {
    // --channel is looked at first, then --drc, and BASE counts only when neither is given. The
    // two options take a number that is converted to a base, while BASE is used as the base
    // itself.
    if (!c.operands[2].empty())
        return vqm::EqChannelFileBase(ParseInteger(c.operands[2], "--channel"));
    if (!c.operands[3].empty())
        return vqm::CompressorFileBase(ParseInteger(c.operands[3], "--drc"));
    return ParseBase(c.operands[1]);
}

}  // namespace

// Throws when the records of a channel file do not fit the registers they would land on at this
// base, and returns quietly otherwise. Load and Verify call it before they open the link, so a
// misplaced file costs no transfer.
void Session::CheckPlacement(const Command& c, const std::string& content, int base) {
    auto sizeOf = [this](int sub) { return Image().GetRegisterSize(sub); };
    // The check works from the text and two callbacks for the size and name of a register; an
    // empty answer means that the placement is fine.
    const std::string misplaced = vqm::ChannelFilePlacementError(
        content, sizeOf, base, [this](int sub) { return RegisterName(sub); });
    if (misplaced.empty()) return;
    // A BASE read off the address map (0x51 for the first biquad) is the usual slip.
    throw UsageError{c.operands[0] + " at " +
                     (c.operands[1].empty() ? "this place" : "BASE " + c.operands[1]) + ": " +
                     misplaced +
                     (c.operands[1].empty()
                          ? std::string()
                          : "; BASE counts from the first biquad (0 for channel 1, 7 for channel "
                            "2, ...): use --channel N for an EQ file, --drc N for a DRC file")};
}

// Serves both whole configurations and channel files. A whole configuration names its own
// registers and uses base 0; a channel file is placed by ChannelBaseOf. All checks of the file
// come before Link, so a usage error found here has sent nothing of this file.
void Session::Load(const Command& c, bool channel) {
    const std::string& file = c.operands[0];
    const int base = channel ? ChannelBaseOf(c) : 0;
    // One copy of the content is checked, probed and then loaded, so what is sent is what was
    // checked.
    std::string content = ReadFileOrFail(file);
    auto sizeOf = [this](int sub) { return Image().GetRegisterSize(sub); };
    if (channel) CheckPlacement(c, content, base);
    {
        // Asking for the first record is enough to tell a usable file from one without records.
        // Without this a file of the wrong kind would load zero records and be reported as a
        // success.
        vqm::ConfigRecord record;
        vqm::ConfigFileReader probe(content, sizeOf, channel, base);
        if (!probe.Next(record))
            throw UsageError{file + " holds no register records" +
                             (channel
                                  ? std::string()
                                  : "; a channel file loads with load-channel FILE --channel N")};
    }
    Link();
    // Loading stops at the first failure, so the error below can name one register and list
    // exactly the records that went out before it.
    vqm::LoadRules rules;
    rules.muted = options_.mute;
    rules.stopAtFailure = true;
    const vqm::Result<vqm::LoadOutcome> loaded =
        vqm::LoadConfiguration(Image(), content, vqm::LoadPlacement{channel, base}, rules);
    // Added before anything below can throw. Run reads this total when a later command ends in a
    // usage error, to decide whether the chip may still be called unchanged.
    writesSent_ += loaded.writes();
    // The outcome is read on failure too: it then tells which records were sent, which register
    // failed and whether the channels were left muted.
    const vqm::LoadOutcome& outcome = loaded.value();
    const std::vector<int>& sent = outcome.sent;
    // An interruption has to be told apart before the general failure branch, which would put the
    // blame on a register.
    if (loaded.code() == vqm::ErrorCode::Interrupted) throw DeviceError{loaded.message()};
    if (!loaded) {
        std::string names;
        for (int s : sent) names += (names.empty() ? "" : " ") + SubText(s);
        std::string left;
        if (outcome.leftMuted) {
            // The unmute never went out: silence that looks like a dead board unless said.
            const std::vector<uint8_t> unmute = vqm::UnmuteBytes(Image(), outcome);
            left = "; " + vqm::LeftMutedText(Image(), outcome) +
                   ": load the file again, or unmute with \"vqm7740ctl write " +
                   vqm::ByteToHexPair(static_cast<uint8_t>(vqm::kChannelMuteSubaddress)) + " " +
                   Hex(unmute.data(), unmute.size()) + "\"";
        }
        // The message lists the sent records in order, or "none", followed by the advice on
        // unmuting if there is any. The report below is for a complete load, so this call must not
        // return.
        DeviceFailure(outcome.failedSubaddress,
                      "; " + std::to_string(sent.size()) +
                          " record(s) sent before: " + (names.empty() ? "none" : names) + left);
    }
    // The name comes from the command, not from a fixed text, since load and load-channel share
    // this code.
    Json j = CommandJson(c.name);
    j["file"] = file;
    j["sent"] = Json::array();
    for (int s : sent) j["sent"].push_back(SubText(s));
    Report("loaded " + std::to_string(sent.size()) + " record(s) from " + file, j);
}

// Keeps the order of CmdDump: check the target, read the chip into the image, then write the text
// made from the image. Writing before ReadAll would save whatever the image held so far.
void Session::CmdSave(const Command& c) {
    const std::string& file = c.operands[0];
    CheckTarget(file);
    // Only the registers a whole-configuration file holds are read back.
    const std::vector<int> subs = Image().SavedRegisterList();
    ReadAll(subs, file);
    WriteOutput(file, Image().SavedRegistersText(),
                "the saved configuration (" + std::to_string(subs.size()) + " register(s))");
    if (file == "-") return;
    Json j = CommandJson("save");
    j["file"] = file;
    j["registers"] = subs.size();
    Report("saved " + std::to_string(subs.size()) + " register(s) to " + file, j);
}

// Gives the registers as a load of the file would leave them, without sending anything. The
// commands that compare or evaluate files read them through here, so they agree with load on what
// a file means.
RegisterMap Session::FileRegisters(const std::string& file, bool channel, int base) {
    // A later record of the same register wins, as it does when the file is loaded.
    return vqm::LoadedRegisters(ReadFileOrFail(file), Image(), channel, base);
}

// Compares only the registers the file names, so the chip may differ elsewhere and still match.
// The differences are reported one by one, followed by a summary line.
void Session::Verify(const Command& c, bool channel) {
    const std::string& file = c.operands[0];
    const int base = channel ? ChannelBaseOf(c) : 0;
    if (channel) CheckPlacement(c, ReadFileOrFail(file), base);
    auto expected = FileRegisters(file, channel, base);
    // Nothing checked is no pass: an EQ file given to verify would "match" trivially.
    if (expected.empty())
        throw UsageError{
            file + " holds no register records" +
            (channel ? std::string()
                     : "; a channel file is checked with verify-channel FILE --channel N")};
    // Added to device errors, so a broken run shows how far it got, as in "; 3 of 40 register(s)
    // compared before".
    auto comparedBefore = [&expected](size_t compared) {
        return "; " + std::to_string(compared) + " of " + std::to_string(expected.size()) +
               " register(s) compared before";
    };
    // A link that does not open gets the same ending as a failure during the comparison, here with
    // a count of 0.
    try {
        Link();
    } catch (const DeviceError& e) {
        throw DeviceError{e.message + comparedBefore(0)};
    }
    const vqm::Result<vqm::VerifyOutcome> verified = vqm::VerifyRegisters(Image(), expected);
    const vqm::VerifyOutcome& outcome = verified.value();
    const int bad = static_cast<int>(outcome.differences.size());
    // The differences found are reported before a failure is raised further down, so a device that
    // fails halfway does not hide what was already known.
    for (const vqm::RegisterDifference& d : outcome.differences) {
        std::string name = RegisterName(d.subaddress);
        Json j = CommandJson(c.name);
        j["subaddress"] = SubText(d.subaddress);
        j["name"] = name;
        AddBytes(j, "file", "file_values", d.first);
        AddBytes(j, "device", "device_values", d.second);
        Report(SubText(d.subaddress) + " " + name + ": file " + HexText(d.first) + ", device " +
                   HexText(d.second),
               j);
    }
    if (!verified) DeviceFailure(outcome.failedSubaddress, comparedBefore(outcome.compared));
    // The flag is set but not cleared on a match, so a later verify that passes in the same run
    // cannot cover up this one.
    if (bad) differences = true;
    Json j = CommandJson(c.name);
    j["file"] = file;
    j["registers"] = expected.size();
    j["different"] = bad;
    Report(bad ? std::to_string(bad) + " register(s) differ from " + file
               : "all " + std::to_string(expected.size()) + " register(s) match " + file,
           j);
}

// The word "live" as an operand stands for the chip, anything else for a file. Only the chip side
// causes transfers.
void Session::CmdDiff(const Command& c) {
    const std::string& a = c.operands[0];
    const std::string& b = c.operands[1];
    // The chip side takes its list of registers from the file side, so with two chip sides there
    // would be nothing to compare.
    if (a == "live" && b == "live") throw UsageError{"diff needs at least one file"};
    // A chip side stays empty until both files have been read, so an unreadable file ends the
    // command before the first transfer.
    RegisterMap left = a == "live" ? RegisterMap{} : FileRegisters(a);
    RegisterMap right = b == "live" ? RegisterMap{} : FileRegisters(b);
    // The chip side holds the registers the file names.
    if (a == "live")
        for (const auto& kv : right) left[kv.first] = ReadRegister(kv.first);
    if (b == "live")
        for (const auto& kv : left) right[kv.first] = ReadRegister(kv.first);

    // Collects the subaddresses of both sides so that the summary counts a shared register once: 1
    // and 2 on the left with 2 and 3 on the right make 3 registers.
    std::map<int, int> subs;
    for (const auto& kv : left) subs[kv.first] |= 1;
    for (const auto& kv : right) subs[kv.first] |= 2;
    int count = 0;
    for (const vqm::RegisterDifference& d : vqm::DiffRegisters(left, right, Image())) {
        const int sub = d.subaddress;
        std::string name = RegisterName(sub);
        std::string text;
        Json j = CommandJson("diff");
        j["subaddress"] = SubText(sub);
        j["name"] = name;
        // A register held by one side alone counts as a difference as well. It has no second value
        // to show, so the line names the side that has it.
        if (!d.inSecond) {
            text = "only in " + a;
            j["only"] = a;
        } else if (!d.inFirst) {
            text = "only in " + b;
            j["only"] = b;
        } else {
            text = a + " " + HexText(d.first) + ", " + b + " " + HexText(d.second);
            AddBytes(j, "a", "a_values", d.first);
            AddBytes(j, "b", "b_values", d.second);
        }
        ++count;
        Report(SubText(sub) + " " + name + ": " + text, j);
    }
    if (count) differences = true;
    // The summary comes also when nothing differs, so a script always gets an answer.
    Json j = CommandJson("diff");
    j["a"] = a;
    j["b"] = b;
    j["registers"] = subs.size();
    j["different"] = count;
    Report(count ? std::to_string(count) + " register(s) differ" : "no differences", j);
}

// Pure arithmetic on the operands: the first names the form and the rest are its values, with
// neither image nor link involved. The operand counts are checked here because they depend on the
// form.
void Session::CmdConvert(const Command& c) {
    const std::string& form = c.operands[0];
    std::string result;
    if (form == "5.23" || form == "25.23") {
        if (c.operands.size() != 2) throw UsageError{"convert " + form + " takes one value"};
        if (form == "5.23") {
            auto b = vqm::FloatToHex523(c.operands[1]);
            result = Hex(b.data(), b.size());
        } else {
            auto b = vqm::FloatToHex2523(c.operands[1]);
            result = Hex(b.data(), b.size());
        }
    } else if (form == "hex" || form == "db") {
        // The form itself is not counted, so n is the number of bytes. For hex that number selects
        // the format: 4 bytes are a 5.23 word, 8 bytes a 25.23 word.
        size_t n = c.operands.size() - 1;
        std::vector<uint8_t> bytes;
        for (size_t i = 1; i < c.operands.size(); ++i)
            bytes.push_back(vqm::HexPairToByte(c.operands[i].size() == 1 ? "0" + c.operands[i]
                                                                         : c.operands[i]));
        // The count has to be tested before the bytes are indexed, since the parser lets any
        // number of tokens through for this form.
        if (form == "db") {
            if (n != 4) throw UsageError{"convert db takes the four bytes of a 5.23 word"};
            result = vqm::DecibelText({bytes[0], bytes[1], bytes[2], bytes[3]});
        } else if (n == 4) {
            result = vqm::HexToFloat523({bytes[0], bytes[1], bytes[2], bytes[3]});
        } else if (n == 8) {
            std::array<uint8_t, 8> b8{};
            for (size_t i = 0; i < 8; ++i) b8[i] = bytes[i];
            result = vqm::HexToFloat2523(b8);
        } else {
            throw UsageError{"convert hex takes 4 bytes (5.23) or 8 bytes (25.23)"};
        }
    } else if (form == "linear") {
        if (c.operands.size() != 2) throw UsageError{"convert linear takes one dB value"};
        result = vqm::FormatGeneral(vqm::DecibelsToLinear(c.operands[1]));
    } else {
        throw UsageError{"convert: unknown form " + form + " (5.23, 25.23, hex, db, linear)"};
    }
    Json j = CommandJson("convert");
    j["form"] = form;
    j["result"] = result;
    Report(result, j);
}

// operands: source (a file or "live"), channel, sample rate ("" = from the source).
void Session::CmdResponse(const Command& c) {
    // With an output operand the work goes to ResponsePaths; the rest of this method prints the
    // curve of a single channel.
    if (!c.operands[kResponseOutput].empty()) {
        ResponsePaths(c);
        return;
    }
    int channel = ParseInteger(c.operands[1], "--channel");
    // Channels count from 1 for the user and from 0 for BiquadSubaddress, hence the channel - 1
    // below; the range check keeps that index valid.
    if (channel < 1 || channel > vqm::kEqChannelCount)
        throw UsageError{"--channel takes 1.." + std::to_string(vqm::kEqChannelCount)};
    const std::string& source = c.operands[0];
    constexpr int kBiquadsPerChannel = vqm::kBiquadsPerChannel;
    std::map<int, std::vector<uint8_t>> regs;
    double fs = 0.0;
    if (source == "live") {
        // From the chip come just the biquads of this channel, plus the clock register when no
        // sample rate was given, instead of a whole configuration.
        for (int i = 0; i < kBiquadsPerChannel; ++i) {
            const int sub = vqm::TEQ::BiquadSubaddress(channel - 1, i);
            regs[sub] = ReadRegister(sub);
        }
        if (c.operands[2].empty())
            fs = vqm::SampleRateHzOfClockByte(ReadRegister(vqm::kClockControlSubaddress).at(0));
    } else {
        // A designer's channel file may hold its biquads in another form than register records.
        // They are added to the map here, and the file's own sample rate comes back, not above 0
        // when it has none.
        regs = FileRegisters(source);
        const double fileFs = AddChannelFileBiquads(ReadFileOrFail(source), channel, regs);
        if (c.operands[2].empty()) {
            auto clock = regs.find(vqm::kClockControlSubaddress);
            // The clock register decides if the source has one, then the channel file's rate, and
            // the fallback entry of the rate table only when both are missing.
            const bool clocked = clock != regs.end() && !clock->second.empty();
            fs = clocked         ? vqm::SampleRateHzOfClockByte(clock->second[0])
                 : fileFs > 0.0 ? fileFs
                                : vqm::kSampleRates[vqm::kFallbackSampleRateCode].hz;
        }
    }
    if (!c.operands[2].empty()) {
        // Written as a negated range, so that a NaN, for which every comparison is false, is
        // refused too.
        fs = vqm::ParseDecimal(c.operands[2]);
        if (!(fs >= 2.0 && fs <= 1.0e6)) throw UsageError{"--fs takes a sample rate in Hz"};
    }
    std::vector<vqm::BiquadCoefficients> sections;
    for (int i = 0; i < kBiquadsPerChannel; ++i) {
        const int sub = vqm::TEQ::BiquadSubaddress(channel - 1, i);
        auto it = regs.find(sub);
        // A missing or short biquad is an error, not a flat section, because the curve would
        // otherwise look valid while leaving out part of the filter.
        if (it == regs.end() || it->second.size() < vqm::kBiquadByteCount)
            throw UsageError{source + " has no biquad " + std::to_string(i + 1) + " of channel " +
                             std::to_string(channel) + " (" + SubText(sub) + ")"};
        // The coefficients go through the hex text boxes because ReadBiquadBoxes takes them in
        // that form; the decimal text it also fills is not needed here.
        vqm::BiquadBoxes boxes;
        for (size_t b = 0; b < vqm::kBiquadByteCount; ++b)
            boxes[b] = vqm::ByteToHexPair(it->second[b]);
        std::string decimal;
        sections.push_back(vqm::ReadBiquadBoxes(boxes, decimal));
    }
    vqm::MagnitudeResponse response = vqm::CascadeResponse(sections, fs);
    // The warning goes to the error stream, so the table on standard output stays readable for a
    // program, and the curve is still printed.
    if (response.unstable) err_ << "warning: an unstable biquad in channel " << channel << "\n";
    // CSV starts with a header line; JSON output has none, since each point is an object of its
    // own with named fields.
    std::string csv = options_.json ? "" : "frequency_hz,gain_db\n";
    char line[96];
    for (size_t k = 0; k < response.frequencies.size(); ++k) {
        if (options_.json) {
            double db = response.decibels[k];
            // JSON has no way to write infinity or NaN, so such a gain becomes null. The CSV
            // branch prints it as printf does.
            if (std::isfinite(db)) {
                std::snprintf(line, sizeof line, "{\"frequency_hz\":%.0f,\"gain_db\":%.10g}\n",
                              response.frequencies[k], db);
            } else {
                std::snprintf(line, sizeof line, "{\"frequency_hz\":%.0f,\"gain_db\":null}\n",
                              response.frequencies[k]);
            }
        } else {
            std::snprintf(line, sizeof line, "%.0f,%.10g\n", response.frequencies[k],
                          response.decibels[k]);
        }
        csv += line;
    }
    Print(csv);
}
}  // namespace vqmctl
