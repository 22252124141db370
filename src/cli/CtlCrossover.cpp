/*
 * Designs loudspeaker crossovers on a copy of a configuration file and writes them out as files
 * and a report, without sending anything to the chip. ParseWay turns the text of one --way into a
 * CrossoverWay; CheckCrossoverOperands uses it just to find errors, and CmdCrossover parses the
 * same texts again to keep the result. From there the path is source registers, private image,
 * plan, file contents, and at last the writing, so a design that fails leaves no file behind.
 * CmdCrossover takes --input and --fs as already checked, so the operand check has to run before
 * it.
 */
#include "CtlCrossover.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "CtlErrors.h"
#include "Json.h"
#include "OperandText.h"
#include "Session.h"
#include "blocks/Dataclocksunit.h"
#include "blocks/Equnit.h"
#include "blocks/Mixersunit.h"
#include "coeff/NumberText.h"
#include "regimage/ConfigDiff.h"
#include "regimage/DesignerFile.h"

namespace vqmctl {

namespace {

// Positions in the operand list, shared by the option table, which tells where each value is
// stored, and the code that reads them. An option that was not given leaves an empty string in its
// place.
enum Slot : std::size_t { kSource, kWay, kInput, kFs, kOut, kChannelFiles, kEqText, kSlots };

// Keeps empty parts: "a::b" gives "a", "" and "b", and an empty text gives one empty part. Callers
// rely on this when they take element 0 without asking for the size.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t p; (p = text.find(separator, start)) != std::string::npos; start = p + 1)
        parts.push_back(text.substr(start, p - start));
    parts.push_back(text.substr(start));
    return parts;
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char can hold.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool Number(const std::string& text, double& value) { return vqm::ParseNumberToken(text, value); }

// Accepts a number without a fraction within lo..hi, so 2.5 is refused. The range is tested before
// the cast, which therefore cannot overflow, and value keeps its old content on failure.
bool Whole(const std::string& text, int lo, int hi, int& value) {
    double v = 0.0;
    if (!Number(text, v) || v != std::floor(v) || v < lo || v > hi) return false;
    value = static_cast<int>(v);
    return true;
}

// "lr4", "bw3", "bessel4", "bessel4-phase", "bessel4-delay", "bessel4-mag".
bool ParseFilter(const std::string& text, vqm::CrossoverFilter& filter, std::string& error) {
    // The text is cut into a family prefix, the digits of the order and a remainder:
    // "bessel4-delay" gives bessel, "4" and "-delay". Only the bessel family may have a remainder.
    const std::string t = Lower(text);
    std::string digits;
    std::string norm;
    auto orderAfter = [&](std::size_t prefix) {
        std::size_t end = prefix;
        while (end < t.size() && std::isdigit(static_cast<unsigned char>(t[end]))) ++end;
        digits = t.substr(prefix, end - prefix);
        norm = t.substr(end);
    };
    if (t.rfind("lr", 0) == 0) {
        filter.family = vqm::CrossoverFamily::LinkwitzRiley;
        orderAfter(2);
    } else if (t.rfind("bw", 0) == 0) {
        filter.family = vqm::CrossoverFamily::Butterworth;
        orderAfter(2);
    } else if (t.rfind("bessel", 0) == 0) {
        orderAfter(6);
        // A bessel filter without a suffix means the phase form, so "bessel4" and "bessel4-phase"
        // are the same filter.
        if (norm.empty() || norm == "-phase")
            filter.family = vqm::CrossoverFamily::BesselPhase;
        else if (norm == "-delay")
            filter.family = vqm::CrossoverFamily::BesselDelay;
        else if (norm == "-mag")
            filter.family = vqm::CrossoverFamily::BesselMagnitude;
        else
            digits.clear();
        // The suffix has been dealt with by now. An unknown one has cleared the digits instead,
        // which makes the common test below refuse it with the usual message.
        norm.clear();
    }
    // Catches three cases at once: an unknown family, which never set any digits, a missing order,
    // and something left over as in "lr4-phase".
    if (digits.empty() || !norm.empty() || !Whole(digits, 1, 99, filter.order)) {
        error = "the filter \"" + text +
                "\" is none of lr2 lr4 lr8, bw1..bw8, bessel1..bessel8 (with -phase, -delay "
                "or -mag)";
        return false;
    }
    // The limits 1 to 99 above are a matter of syntax; which orders a family really offers is
    // decided here, with an error text of its own.
    return vqm::CrossoverOrderValid(filter.family, filter.order, error);
}

}  // namespace

const char* CrossoverSummaryText() {
    return "design crossover ways on DAP channels from the configuration\n"
           "SOURCE: per --way its high and/or low pass (Linkwitz-Riley,\n"
           "Butterworth, Bessel), all-pass sections, level and polarity\n"
           "(the input mixer word) and output, on the chip's quantised\n"
           "coefficients (bilinear, prewarped at each crossover); writes\n"
           "the configuration with the design (--out), one channel file\n"
           "per way (--channel-files) and the filters as REW / Equalizer\n"
           "APO text (--eq-text); without them only prints the design";
}

// The command's name is ignored because these options belong to one command. Each entry names the
// slot that its value goes to.
std::vector<CommandOption> CrossoverOptions(const std::string&) {
    CommandOption way{"--way", "WAY", kWay,
                      "OUT:CH:PASS:FILTER:HZ[:HZ][:OPTION...], e.g. S:1:lp:lr4:2000 or\n"
                      "T:2:hp:lr4:2000:level=-2:invert:ap2=3000/0.7",
                      true};
    // --way may be given several times. The values arrive joined by line breaks in one operand,
    // which is why the readers split kWay at '\n'.
    way.repeatable = true;
    return {
        way,
        {"--input", "L", kInput, "the serial input A to H every way takes (default A)"},
        {"--fs", "HZ", kFs, "the sample rate (default: SOURCE's clock register, else 48000)"},
        {"--out", "FILE", kOut, "the configuration with the design", false, "-o"},
        {"--channel-files", "PREFIX", kChannelFiles,
         "one channel file per way, PREFIX-chN.EQ774X (N: its DAP channel)"},
        {"--eq-text", "PREFIX", kEqText, "each way's filters as filter text, PREFIX-chN.txt"},
    };
}

// Reads the fixed fields from left to right, then the options in any order. T:2:hp:lr4:2000:invert
// gives output T, DAP channel 2 and an inverted high pass at 2000 Hz. On false, way may be half
// filled and must not be used; error then quotes the whole text.
bool ParseWay(const std::string& text, vqm::CrossoverWay& way, std::string& error) {
    const std::vector<std::string> f = Split(text, ':');
    auto fail = [&](const std::string& why) {
        error = "--way " + text + ": " + why;
        return false;
    };
    // Guarantees that f[0] to f[4] exist, so the fixed fields below can be indexed directly.
    if (f.size() < 5) return fail("needs OUT:CH:PASS:FILTER:HZ");
    way = vqm::CrossoverWay();
    const std::string out = Lower(f[0]);
    if (out == "-") {
        // 0 marks a way without a serial output; the JSON report shows it as null.
        way.output = 0;
    } else if (out.size() == 1 && out[0] >= 's' && out[0] <= 'z') {
        way.output = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    } else {
        return fail("the output \"" + f[0] + "\" is none of S to Z or -");
    }
    // The channel may be written as "2" or "ch2".
    std::string channel = Lower(f[1]);
    if (channel.rfind("ch", 0) == 0) channel.erase(0, 2);
    if (!Whole(channel, 1, 8, way.dapChannel))
        return fail("the DAP channel \"" + f[1] + "\" is none of 1 to 8");
    const std::string pass = Lower(f[2]);
    if (pass == "lp")
        way.pass = vqm::CrossoverPass::LowPass;
    else if (pass == "hp")
        way.pass = vqm::CrossoverPass::HighPass;
    else if (pass == "bp")
        way.pass = vqm::CrossoverPass::BandPass;
    else
        return fail("the pass \"" + f[2] + "\" is none of lp, hp, bp");
    vqm::CrossoverFilter filter;
    std::string why;
    if (!ParseFilter(f[3], filter, why)) return fail(why);
    // Index of the first field not yet read. The frequencies move it on by one or two, and
    // whatever follows is taken as options.
    std::size_t next = 4;
    auto frequency = [&](double& hz) {
        // A missing field, a text that is no number, zero, a negative value and NaN all fail here,
        // and next then stays where it is.
        if (next >= f.size() || !Number(f[next], hz) || !(hz > 0.0)) return false;
        ++next;
        return true;
    };
    double first = 0.0, second = 0.0;
    if (!frequency(first)) return fail("\"" + f[4] + "\" is no frequency in Hz");
    if (way.pass == vqm::CrossoverPass::BandPass && !frequency(second))
        return fail("a band pass needs two frequencies, HP:LP (e.g. bp:lr4:300:3000)");
    // Both sides get the same family and order, and pass tells which of them count.
    // bp:lr4:300:3000 puts 300 Hz in the high pass and 3000 Hz in the low pass; lp and hp store
    // their one frequency in both.
    way.highPass = filter;
    way.lowPass = filter;
    way.highPass.hz = first;
    way.lowPass.hz = way.pass == vqm::CrossoverPass::BandPass ? second : first;
    for (; next < f.size(); ++next) {
        const std::string option = Lower(f[next]);
        // Without '=' eq is npos and the whole option becomes the key. "invert" is accepted only
        // in that form, so "invert=1" ends in the error below.
        const std::size_t eq = option.find('=');
        const std::string key = option.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : option.substr(eq + 1);
        if (key == "invert" && eq == std::string::npos) {
            way.invert = true;
        } else if (key == "level") {
            // Only the syntax is checked here. If level is given twice, the later value replaces
            // the earlier one, while all-pass sections add up in the order given.
            if (!Number(value, way.levelDb)) return fail("level= takes a level in dB");
        } else if (key == "at") {
            if (!Whole(value, 1, 7, way.firstBiquad)) return fail("at= takes a biquad, 1 to 7");
        } else if (key == "ap1") {
            vqm::CrossoverAllPass ap{1, 0.0, 1.0};
            if (!Number(value, ap.hz)) return fail("ap1= takes a frequency in Hz");
            way.allPasses.push_back(ap);
        } else if (key == "ap2") {
            const std::vector<std::string> hq = Split(value, '/');
            // The preset Q is 1/√2 and stays in force when only a frequency is given.
            vqm::CrossoverAllPass ap{2, 0.0, 0.7071067811865476};
            // "3000/0.7" sets 3000 Hz and a Q of 0.7; a third part is refused. hq[0] exists even
            // for an empty value, since Split returns at least one part.
            if (hq.size() > 2 || !Number(hq[0], ap.hz) || (hq.size() == 2 && !Number(hq[1], ap.q)))
                return fail("ap2= takes HZ or HZ/Q");
            way.allPasses.push_back(ap);
        } else {
            return fail("\"" + f[next] + "\" is none of level=DB, invert, ap1=HZ, ap2=HZ/Q, at=N");
        }
    }
    return true;
}

// Returns the first error found, or an empty text, without opening a file. The parsed ways are
// thrown away. With no --way at all, Split yields one empty text, which ParseWay refuses, so at
// least one way is required.
std::string CheckCrossoverOperands(const std::vector<std::string>& o) {
    std::string error;
    vqm::CrossoverWay way;
    for (const std::string& text : Split(o[kWay], '\n'))
        if (!ParseWay(text, way, error)) return error;
    if (!o[kInput].empty()) {
        const std::string in = Lower(o[kInput]);
        if (in.size() != 1 || in[0] < 'a' || in[0] > 'h') return "--input takes one of A to H";
    }
    if (!o[kFs].empty()) {
        double fs = 0.0;
        // The negated range also refuses NaN.
        if (!Number(o[kFs], fs) || !(fs >= 2.0 && fs <= 1.0e6))
            return "--fs takes a sample rate in Hz";
    }
    return std::string();
}

// Goes from source to files in fixed stages: build an image, settle input and rate, parse the
// ways, plan, collect the contents, check the targets, write, report. Nothing is written until the
// plan has succeeded and the targets have been checked.
void Session::CmdCrossover(const Command& c) {
    const std::vector<std::string>& o = c.operands;
    const std::string& source = o[kSource];
    const RegisterMap regs = FileRegisters(source);
    if (regs.empty())
        throw UsageError{source +
                         " holds no register records; crossover starts from a "
                         "configuration file"};
    // A design of its own, never the run's image: an earlier command of the run may have
    // opened the link, and nothing here goes to the chip.
    vqm::TConfigDataUnit image(nullptr);
    // The private image takes over the session's register layout. This has to come before the
    // registers are set, since the slots carry the address and size of each register.
    for (int i = 0; i < vqm::kSlotCount; ++i) {
        const vqm::CElements& slot = Image().Slot(i);
        image.SetSlot(i, slot.Subaddress, slot.ByteCount);
    }
    for (const auto& [sub, bytes] : regs) image.SetRegister(sub, bytes);

    vqm::CrossoverDesign design;
    // Inputs count from 1: A is 1 and H is 8. A is also the default.
    design.input =
        o[kInput].empty() ? 1 : std::toupper(static_cast<unsigned char>(o[kInput][0])) - 'A' + 1;
    design.sampleRateHz = 48000.0;
    double fileRate = 0.0;
    // The upper three bits of the clock byte select the entry of the rate table: 0x6C shifted
    // right by 5 is 3. The mask keeps the index within 0 to 7.
    if (auto clock = regs.find(0x00); clock != regs.end() && !clock->second.empty())
        fileRate = vqm::kSampleRates[static_cast<std::size_t>((clock->second[0] >> 5) & 0x07)].hz;
    // --fs comes first, then the source's clock register, then the 48000 set above. fileRate is
    // kept for the note at the end.
    if (!o[kFs].empty())
        vqm::ParseNumberToken(o[kFs], design.sampleRateHz);
    else if (fileRate > 0.0)
        design.sampleRateHz = fileRate;
    for (const std::string& text : Split(o[kWay], '\n')) {
        vqm::CrossoverWay way;
        std::string error;
        if (!ParseWay(text, way, error)) throw UsageError{error};
        design.ways.push_back(way);
    }
    // What the ways keep of their channels (the biquads left for EQ, the mixer word's
    // register) must come from SOURCE, never from an empty image.
    for (const vqm::CrossoverWay& way : design.ways) {
        // The way's mixer word and all biquads of its channel are asked for, even if the filters
        // take up only a few of them, because the others are carried into the results.
        std::vector<int> needed{vqm::TMixers::InputMixerSubaddress(way.dapChannel)};
        for (int q = 0; q < vqm::kBiquadsPerChannel; ++q)
            needed.push_back(vqm::TEQ::BiquadSubaddress(way.dapChannel - 1, q));
        for (int sub : needed)
            if (regs.find(sub) == regs.end())
                throw UsageError{source + " has no record of " + SubText(sub) + " (DAP Ch" +
                                 std::to_string(way.dapChannel) +
                                 "); crossover starts from a whole configuration"};
    }
    // The plan holds every result: biquads, mixer words and filter text. Its error is passed on as
    // a usage error while no file exists yet.
    const vqm::CrossoverPlan plan = vqm::PlanCrossover(image, design);
    if (!plan.ok) throw UsageError{plan.error + "; nothing written"};

    // Every file is checked before the first is written.
    auto wayFile = [&](const std::string& prefix, const vqm::CrossoverWayPlan& w,
                       const char* extension) {
        // The prefix "front" and DAP channel 2 give "front-ch2.txt".
        return prefix + "-ch" + std::to_string(w.way.dapChannel) + extension;
    };
    // The contents are collected before the first file is opened, so a failure while making one of
    // them leaves nothing half done.
    std::vector<std::pair<std::string, std::string>> files;  // name, content
    if (!o[kOut].empty()) {
        // The design enters the image only for --out. The channel files and filter texts are made
        // from the plan alone.
        vqm::WriteCrossover(image, plan, {vqm::ChangeKind::Control, "crossover"});
        // The output keeps each register of the source and adds those the design writes, even if
        // the source had no record of them.
        std::set<int> subs;
        for (const auto& r : regs) subs.insert(r.first);
        for (const auto& w : plan.writes) subs.insert(w.first);
        std::vector<int> ordered;
        // The records follow the slot order of the image, not the numeric order of the set. The
        // search in ordered keeps a subaddress that occurs in two slots from being written twice.
        for (int i = 0; i < vqm::kSlotCount; ++i) {
            const int sub = image.Slot(i).Subaddress;
            if (subs.count(sub) && std::find(ordered.begin(), ordered.end(), sub) == ordered.end())
                ordered.push_back(sub);
        }
        files.push_back({o[kOut], image.RegisterListText(ordered)});
    }
    for (const vqm::CrossoverWayPlan& w : plan.ways) {
        if (!o[kChannelFiles].empty())
            files.push_back({wayFile(o[kChannelFiles], w, ".EQ774X"),
                             vqm::DesignerFileText(w.channel, w.result, plan.sampleRateHz)});
        if (!o[kEqText].empty()) files.push_back({wayFile(o[kEqText], w, ".txt"), w.eqText});
    }
    for (const auto& f : files) CheckTarget(f.first);
    for (const auto& f : files) WriteOutput(f.first, f.second, "the " + f.first);

    // With the configuration itself on standard output the report goes beside it.
    auto report = [&](const std::string& text) {
        if (o[kOut] == "-")
            err_ << text;
        else
            Print(text);
    };
    // JSON gives one object per way, each on a line of its own, with its filter sections nested
    // inside.
    if (options_.json) {
        for (const vqm::CrossoverWayPlan& w : plan.ways) {
            Json j = Json::object();
            j["command"] = "crossover";
            j["way"] = w.name;
            j["channel"] = w.way.dapChannel;
            j["output"] = w.way.output ? Json(std::string(1, w.way.output)) : Json(nullptr);
            // plan.input counts from 1 and the letter table from 0.
            j["input"] =
                std::string(1, vqm::kInputLetters[static_cast<std::size_t>(plan.input - 1)]);
            j["fs"] = plan.sampleRateHz;
            j["first_biquad"] = w.firstBiquad;
            j["last_biquad"] = w.lastBiquad;
            j["free_biquads"] = w.freeBiquads;
            // Rounded to four decimals, so -2.00004 is reported as -2.
            j["level_db"] = std::round(w.levelDb * 1e4) / 1e4;
            // The polarity is not stored separately in the plan; the sign of the mixer gain
            // carries it.
            j["inverted"] = w.mixerGain < 0;
            Json sections = Json::array();
            // Biquads count from 1, rows from 0, and roles from the way's first biquad. With a
            // first biquad of 3, biquad 4 is rows[3] and roles[1].
            for (int q = w.firstBiquad; q <= w.lastBiquad; ++q) {
                const vqm::FilterParams& p = w.channel.rows[static_cast<std::size_t>(q - 1)];
                Json s;
                s["biquad"] = q;
                s["role"] = w.roles[static_cast<std::size_t>(q - w.firstBiquad)];
                s["type"] = vqm::FilterTypeToken(p.type);
                s["hz"] = p.frequencyHz;
                // Q is reported only for the filter types where it has a meaning here; other
                // sections leave the field out.
                if (p.type == vqm::FilterType::LowPass || p.type == vqm::FilterType::HighPass ||
                    p.type == vqm::FilterType::AllPass)
                    s["q"] = p.q;
                s["deviation_db"] = w.result.rows[static_cast<std::size_t>(q - 1)].deviationDb;
                sections.push_back(s);
            }
            j["sections"] = sections;
            report(JsonLine(j) + "\n");
        }
    } else {
        std::string text;
        for (const std::string& line : vqm::CrossoverSummary(plan)) text += line + "\n";
        // Standard output is no file to announce, so "-" is skipped.
        for (const auto& f : files)
            if (f.first != "-") text += "wrote " + f.first + "\n";
        report(text);
    }
    // Tells when --fs overrules the clock register. The coefficients hold for the design rate, so
    // on a chip clocked as the source says the crossover frequencies would shift.
    if (fileRate > 0.0 && fileRate != plan.sampleRateHz)
        err_ << "note: designed for " << vqm::GeneralText(plan.sampleRateHz, 7) << " Hz; " << source
             << "'s clock register (0x00) says " << vqm::GeneralText(fileRate, 7) << " Hz\n";
    if (!o[kChannelFiles].empty())
        err_ << "note: a channel file holds the biquads only; each way's level, polarity and "
                "output are in the configuration (--out)\n";
    if (!o[kEqText].empty())
        for (const vqm::CrossoverWayPlan& w : plan.ways)
            for (const std::string& note : w.eqTextNotes)
                err_ << "note: way " << w.name << " filter text: " << note << "\n";
    CheckOutput();
}

// Looks at the --out target alone. The names of the per-way files depend on the parsed ways, and
// CmdCrossover checks those once the plan is made.
void Session::PrecheckCrossover(const Command& c) {
    const std::vector<std::string>& o = c.operands;
    if (!o[kOut].empty()) CheckTarget(o[kOut]);
}

}  // namespace vqmctl
