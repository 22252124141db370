#include "Ctl.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

#include "CtlEq.h"
#include "TracingTransport.h"
#include "coeff/BiquadResponse.h"
#include "coeff/Conversions.h"
#include "blocks/Dataclocksunit.h"
#include "link/I2cLink.h"
#include "link/LinkObserver.h"
#include "link/TransportFactory.h"
#include "regimage/ConfigFileReader.h"
#include "regimage/Configdataunit.h"

namespace vqmctl {

namespace {

constexpr const char* kVersion = "vqm7740ctl 1.0";
constexpr int kMuteSubaddress = 0x0F;

// A usage or file problem found while parsing or running; ends the run with kExitUsage.
struct UsageError {
    std::string message;
};

// A device failure; ends the run with kExitDevice.
struct DeviceError {
    std::string message;
};

std::string Hex(const uint8_t* bytes, size_t count) {
    std::string s;
    for (size_t i = 0; i < count; ++i) {
        if (i) s += ' ';
        s += vqm::ByteToHexPair(bytes[i]);
    }
    return s;
}

std::string SubText(int sub) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02x", sub & 0xFF);
    return buf;
}

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

bool IsHexByteToken(const std::string& t) {
    if (t.empty() || t.size() > 2) return false;
    for (char c : t)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

int ParseSubaddress(const std::string& text) {
    std::string t = text;
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t = t.substr(2);
    if (t.empty() || t.size() > 2) throw UsageError{"not a subaddress (00..ff): " + text};
    for (char c : t)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            throw UsageError{"not a subaddress (00..ff): " + text};
    return static_cast<int>(std::stoi(t, nullptr, 16));
}

int ParseInteger(const std::string& text, const char* what) {
    try {
        size_t used = 0;
        int base = (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) ? 16 : 10;
        int v = std::stoi(text, &used, base);
        if (used != text.size()) throw UsageError{""};
        return v;
    } catch (...) {
        throw UsageError{std::string("not a number for ") + what + ": " + text};
    }
}

struct Command {
    std::string name;
    std::vector<std::string> operands;
};

const char* const kCommandNames[] = {"read", "write",  "dump", "load",    "load-channel",
                                     "save", "verify", "diff", "convert", "response",
                                     "eq-import", "eq-export"};

bool IsCommandName(const std::string& t) {
    for (const char* c : kCommandNames)
        if (t == c) return true;
    return false;
}

struct Options {
    std::string link;
    bool linkGiven = false;
    std::string dir = ".";
    bool trace = false;
    bool json = false;
    bool mute = true;
    bool force = false;
    bool help = false;
    bool version = false;
};

// Collects the link's reports: the status text of the last failure.
class Recorder : public vqm::ILinkObserver {
public:
    void ShowCommunicationError() override {}
    void SetStatus(const std::string& text, uint32_t) override { status = text; }
    void SetUsbStatusPanel(const std::string& text) override { panel = text; }
    std::string status;
    std::string panel;
};

class Session {
public:
    Session(const Options& options, const Environment& env, std::ostream& out, std::ostream& err)
        : options_(options), env_(env), out_(out), err_(err) {}

    void Execute(const Command& c);

private:
    vqm::TConfigDataUnit& Image();
    vqm::I2cLink& Link();
    void CheckDevice(int sub);
    std::string ReadFileOrFail(const std::string& file);
    std::vector<uint8_t> ReadRegister(int sub);
    void SendRegister(int sub);
    void Mute(uint8_t value);
    std::map<int, std::vector<uint8_t>> FileRegisters(const std::string& file);
    void Report(const std::string& text, const std::string& json);

    void CmdRead(const Command& c);
    void CmdWrite(const Command& c);
    void CmdDump(const Command& c);
    void CmdLoad(const Command& c, bool channel);
    void CmdSave(const Command& c);
    void CmdVerify(const Command& c);
    void CmdDiff(const Command& c);
    void CmdConvert(const Command& c);
    void CmdResponse(const Command& c);

    const Options& options_;
    const Environment& env_;
    std::ostream& out_;
    std::ostream& err_;
    std::unique_ptr<vqm::TConfigDataUnit> image_;
    std::unique_ptr<vqm::I2cLink> link_;
    Recorder recorder_;

public:
    bool differences = false;
};

vqm::TConfigDataUnit& Session::Image() {
    if (!image_) {
        image_ = std::make_unique<vqm::TConfigDataUnit>(nullptr);
        std::string map = (std::filesystem::path(options_.dir) / "VQM7740.addr").string();
        if (!image_->LoadAddressMap(map)) throw UsageError{"cannot read the address map " + map};
    }
    return *image_;
}

vqm::I2cLink& Session::Link() {
    if (!link_) {
        std::string setting = options_.linkGiven ? options_.link : env_.linkSetting;
        std::unique_ptr<vqm::IPMBusTransport> transport;
        if (env_.createTransport) {
            transport = env_.createTransport(setting, options_.dir);
        } else {
            std::string note;
            transport = vqm::CreateTransport(setting, options_.dir, note);
            if (!note.empty()) err_ << "note: " << note << "\n";
        }
        if (transport && options_.trace)
            transport = std::make_unique<TracingTransport>(std::move(transport), err_);
        link_ = std::make_unique<vqm::I2cLink>(std::move(transport), nullptr);
        link_->SetObserver(&recorder_);
        // A script must not reset the chip behind the user's back: ask for the connection
        // only, no reset pulse.
        link_->CheckConnection();
        Image().SetLink(link_.get());
    }
    return *link_;
}

void Session::CheckDevice(int sub) {
    if (link_ && link_->UsbConnected() && link_->I2cOk()) return;
    std::string text = recorder_.status.empty() ? vqm::kTextUsbError : recorder_.status;
    throw DeviceError{text + " at subaddress " + SubText(sub)};
}

std::string Session::ReadFileOrFail(const std::string& file) {
    std::string content;
    if (!vqm::ReadTextFile(file, content)) throw UsageError{"cannot read " + file};
    return vqm::NormalizeLineEnds(content);
}

std::vector<uint8_t> Session::ReadRegister(int sub) {
    vqm::I2cLink& link = Link();
    (void)link;
    if (Image().GetRegisterSize(sub) == 0) throw UsageError{"no register at " + SubText(sub)};
    Image().ReadRegisters(static_cast<uint8_t>(sub), static_cast<uint8_t>(sub));
    CheckDevice(sub);
    vqm::RegisterBytes data = Image().GetRegister(sub);
    return std::vector<uint8_t>(data.begin(), data.begin() + Image().GetRegisterSize(sub));
}

void Session::SendRegister(int sub) {
    Link();
    Image().SendRegister(sub);
    CheckDevice(sub);
}

void Session::Mute(uint8_t value) {
    Image().SetRegister(kMuteSubaddress, std::vector<uint8_t>(vqm::kMaxRegisterBytes, value));
    SendRegister(kMuteSubaddress);
}

void Session::Report(const std::string& text, const std::string& json) {
    if (options_.json) {
        out_ << json << "\n";
    } else if (!text.empty()) {
        out_ << text << "\n";
    }
}

void Session::Execute(const Command& c) {
    if (c.name == "read") CmdRead(c);
    else if (c.name == "write") CmdWrite(c);
    else if (c.name == "dump") CmdDump(c);
    else if (c.name == "load") CmdLoad(c, false);
    else if (c.name == "load-channel") CmdLoad(c, true);
    else if (c.name == "save") CmdSave(c);
    else if (c.name == "verify") CmdVerify(c);
    else if (c.name == "diff") CmdDiff(c);
    else if (c.name == "convert") CmdConvert(c);
    else if (c.name == "response") CmdResponse(c);
    else if (IsEqCommand(c.name)) {
        std::string error = RunEqCommand(c.name, c.operands, options_.force, options_.json, out_, err_);
        if (!error.empty()) throw UsageError{error};
    }
}

void Session::CmdRead(const Command& c) {
    int sub = ParseSubaddress(c.operands[0]);
    std::vector<uint8_t> bytes = ReadRegister(sub);
    std::string hex = Hex(bytes.data(), bytes.size());
    Report(hex, "{\"command\":\"read\",\"subaddress\":" + JsonString(SubText(sub)) +
                    ",\"name\":" + JsonString(Image().GetRegisterName(sub)) +
                    ",\"bytes\":" + JsonString(hex) + "}");
}

void Session::CmdWrite(const Command& c) {
    int sub = ParseSubaddress(c.operands[0]);
    uint32_t size = Image().GetRegisterSize(sub);
    if (size == 0) throw UsageError{"no register at " + SubText(sub)};
    if (c.operands.size() - 1 != size)
        throw UsageError{"register " + SubText(sub) + " has " + std::to_string(size) +
                         " bytes, " + std::to_string(c.operands.size() - 1) + " given"};
    std::vector<uint8_t> bytes;
    for (size_t i = 1; i < c.operands.size(); ++i) bytes.push_back(vqm::HexPairToByte(
        c.operands[i].size() == 1 ? "0" + c.operands[i] : c.operands[i]));
    Image().SetRegister(sub, bytes);
    SendRegister(sub);
    Report("", "{\"command\":\"write\",\"subaddress\":" + JsonString(SubText(sub)) +
                   ",\"bytes\":" + JsonString(Hex(bytes.data(), bytes.size())) + "}");
}

void Session::CmdDump(const Command& c) {
    int first = ParseSubaddress(c.operands[0]);
    int last = ParseSubaddress(c.operands[1]);
    const std::string& file = c.operands[2];
    if (!options_.force && std::filesystem::exists(file))
        throw UsageError{file + " exists; use --force to replace it"};
    Link();
    Image().ReadRegisters(static_cast<uint8_t>(first), static_cast<uint8_t>(last));
    CheckDevice(first);
    if (!Image().SaveRegisterRange(file, first, last, [](const std::string&) { return true; }))
        throw UsageError{"cannot write " + file};
    Report("dumped " + SubText(first) + ".." + SubText(last) + " to " + file,
           "{\"command\":\"dump\",\"first\":" + JsonString(SubText(first)) + ",\"last\":" +
               JsonString(SubText(last)) + ",\"file\":" + JsonString(file) + "}");
}

void Session::CmdLoad(const Command& c, bool channel) {
    const std::string& file = c.operands[0];
    std::string content = ReadFileOrFail(file);
    int base = channel ? ParseInteger(c.operands[1], "BASE") : 0;
    Link();
    auto sizeOf = [this](int sub) { return Image().GetRegisterSize(sub); };
    std::vector<int> sent;
    try {
        if (options_.mute) Mute(0xFF);
        vqm::ConfigRecord record;
        if (channel) {
            vqm::ConfigFileReader store(content, sizeOf, true, base);
            while (store.Next(record)) Image().SetRegister(record.subaddress, record.bytes.data());
        }
        vqm::ConfigFileReader reader(content, sizeOf, channel, base);
        while (reader.Next(record)) {
            if (!channel) Image().SetRegister(record.subaddress, record.bytes.data());
            SendRegister(record.subaddress);
            sent.push_back(record.subaddress);
        }
        if (options_.mute) Mute(0x00);
    } catch (const DeviceError& e) {
        std::string names;
        for (int s : sent) names += (names.empty() ? "" : " ") + SubText(s);
        throw DeviceError{e.message + "; " + std::to_string(sent.size()) +
                          " record(s) sent before: " + (names.empty() ? "none" : names)};
    }
    std::string list;
    for (int s : sent) list += (list.empty() ? "\"" : ",\"") + SubText(s) + "\"";
    Report("loaded " + std::to_string(sent.size()) + " record(s) from " + file,
           "{\"command\":" + JsonString(c.name) + ",\"file\":" + JsonString(file) +
               ",\"sent\":[" + list + "]}");
}

void Session::CmdSave(const Command& c) {
    const std::string& file = c.operands[0];
    if (!options_.force && std::filesystem::exists(file))
        throw UsageError{file + " exists; use --force to replace it"};
    Link();
    Image().ReadRegisters(0x00, 0xFF);
    CheckDevice(0x00);
    if (!Image().SaveConfigFile(file, [](const std::string&) { return true; }))
        throw UsageError{"cannot write " + file};
    Report("saved " + file, "{\"command\":\"save\",\"file\":" + JsonString(file) + "}");
}

std::map<int, std::vector<uint8_t>> Session::FileRegisters(const std::string& file) {
    std::string content = ReadFileOrFail(file);
    auto sizeOf = [this](int sub) { return Image().GetRegisterSize(sub); };
    vqm::ConfigFileReader reader(content, sizeOf, false);
    std::map<int, std::vector<uint8_t>> regs;
    vqm::ConfigRecord r;
    while (reader.Next(r)) {
        if (r.byteCount == 0) continue;
        regs[r.subaddress] = std::vector<uint8_t>(r.bytes.begin(), r.bytes.begin() + r.byteCount);
    }
    return regs;
}

void Session::CmdVerify(const Command& c) {
    auto expected = FileRegisters(c.operands[0]);
    int bad = 0;
    std::string json;
    for (const auto& [sub, bytes] : expected) {
        std::vector<uint8_t> actual = ReadRegister(sub);
        if (actual == bytes) continue;
        ++bad;
        std::string name = Image().GetRegisterName(sub);
        Report(SubText(sub) + " " + name + ": file " + Hex(bytes.data(), bytes.size()) +
                   ", device " + Hex(actual.data(), actual.size()),
               "{\"command\":\"verify\",\"subaddress\":" + JsonString(SubText(sub)) +
                   ",\"name\":" + JsonString(name) + ",\"file\":" +
                   JsonString(Hex(bytes.data(), bytes.size())) + ",\"device\":" +
                   JsonString(Hex(actual.data(), actual.size())) + "}");
    }
    if (bad) differences = true;
    Report(bad ? std::to_string(bad) + " register(s) differ from " + c.operands[0]
               : "all " + std::to_string(expected.size()) + " register(s) match " +
                     c.operands[0],
           "{\"command\":\"verify\",\"file\":" + JsonString(c.operands[0]) +
               ",\"registers\":" + std::to_string(expected.size()) +
               ",\"different\":" + std::to_string(bad) + "}");
}

void Session::CmdDiff(const Command& c) {
    const std::string& a = c.operands[0];
    const std::string& b = c.operands[1];
    if (a == "live" && b == "live") throw UsageError{"diff needs at least one file"};
    std::map<int, std::vector<uint8_t>> left = a == "live" ? decltype(left){} : FileRegisters(a);
    std::map<int, std::vector<uint8_t>> right = b == "live" ? decltype(right){} : FileRegisters(b);
    // The chip side holds the registers the file names.
    if (a == "live")
        for (const auto& kv : right) left[kv.first] = ReadRegister(kv.first);
    if (b == "live")
        for (const auto& kv : left) right[kv.first] = ReadRegister(kv.first);

    std::map<int, int> subs;
    for (const auto& kv : left) subs[kv.first] |= 1;
    for (const auto& kv : right) subs[kv.first] |= 2;
    int count = 0;
    for (const auto& [sub, where] : subs) {
        std::string name = Image().GetRegisterName(sub);
        std::string text;
        std::string json = "{\"command\":\"diff\",\"subaddress\":" + JsonString(SubText(sub)) +
                           ",\"name\":" + JsonString(name);
        if (where == 1) {
            text = "only in " + a;
            json += ",\"only\":" + JsonString(a);
        } else if (where == 2) {
            text = "only in " + b;
            json += ",\"only\":" + JsonString(b);
        } else if (left[sub] != right[sub]) {
            text = a + " " + Hex(left[sub].data(), left[sub].size()) + ", " + b + " " +
                   Hex(right[sub].data(), right[sub].size());
            json += ",\"a\":" + JsonString(Hex(left[sub].data(), left[sub].size())) +
                    ",\"b\":" + JsonString(Hex(right[sub].data(), right[sub].size()));
        } else {
            continue;
        }
        ++count;
        Report(SubText(sub) + " " + name + ": " + text, json + "}");
    }
    if (count) differences = true;
    if (!options_.json)
        out_ << (count ? std::to_string(count) + " register(s) differ" : "no differences") << "\n";
}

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
        size_t n = c.operands.size() - 1;
        std::vector<uint8_t> bytes;
        for (size_t i = 1; i < c.operands.size(); ++i)
            bytes.push_back(vqm::HexPairToByte(c.operands[i].size() == 1 ? "0" + c.operands[i]
                                                                         : c.operands[i]));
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
    Report(result, "{\"command\":\"convert\",\"form\":" + JsonString(form) +
                       ",\"result\":" + JsonString(result) + "}");
}

// operands: channel, sample rate ("" = from the source), source (a file or "live").
void Session::CmdResponse(const Command& c) {
    int channel = ParseInteger(c.operands[0], "--channel");
    if (channel < 1 || channel > 8) throw UsageError{"--channel takes 1..8"};
    const std::string& source = c.operands[2];
    constexpr int kFirstBiquad = 0x51;
    constexpr int kBiquadsPerChannel = 7;
    std::map<int, std::vector<uint8_t>> regs;
    double fs = 0.0;
    auto rateOfClockByte = [](uint8_t b) {
        return vqm::kSampleRates[static_cast<size_t>((b >> 5) & 0x07)].hz;
    };
    if (source == "live") {
        for (int i = 0; i < kBiquadsPerChannel; ++i) {
            int sub = kFirstBiquad + kBiquadsPerChannel * (channel - 1) + i;
            regs[sub] = ReadRegister(sub);
        }
        if (c.operands[1].empty()) fs = rateOfClockByte(ReadRegister(0x00).at(0));
    } else {
        regs = FileRegisters(source);
        const double fileFs = AddChannelFileBiquads(ReadFileOrFail(source), channel, regs);
        if (c.operands[1].empty()) {
            auto clock = regs.find(0x00);
            fs = clock != regs.end() && !clock->second.empty() ? rateOfClockByte(clock->second[0])
                                                               : fileFs > 0.0 ? fileFs : 48000.0;
        }
    }
    if (!c.operands[1].empty()) {
        fs = vqm::ParseDecimal(c.operands[1]);
        if (!(fs >= 2.0 && fs <= 1.0e6)) throw UsageError{"--fs takes a sample rate in Hz"};
    }
    std::vector<vqm::BiquadCoefficients> sections;
    for (int i = 0; i < kBiquadsPerChannel; ++i) {
        int sub = kFirstBiquad + kBiquadsPerChannel * (channel - 1) + i;
        auto it = regs.find(sub);
        if (it == regs.end() || it->second.size() < vqm::kBiquadByteCount)
            throw UsageError{source + " has no biquad " + std::to_string(i + 1) + " of channel " +
                             std::to_string(channel) + " (" + SubText(sub) + ")"};
        vqm::BiquadBoxes boxes;
        for (size_t b = 0; b < vqm::kBiquadByteCount; ++b)
            boxes[b] = vqm::ByteToHexPair(it->second[b]);
        std::string decimal;
        sections.push_back(vqm::ReadBiquadBoxes(boxes, decimal));
    }
    vqm::MagnitudeResponse response = vqm::CascadeResponse(sections, fs);
    if (response.unstable) err_ << "warning: an unstable biquad in channel " << channel << "\n";
    if (!options_.json) out_ << "frequency_hz,gain_db\n";
    char line[96];
    for (size_t k = 0; k < response.frequencies.size(); ++k) {
        if (options_.json) {
            double db = response.decibels[k];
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
        out_ << line;
    }
}

// Splits the command line into options and commands, checking arity before anything runs.
std::vector<Command> Parse(const std::vector<std::string>& args, Options& options) {
    std::vector<Command> commands;
    size_t i = 0;
    auto need = [&](const std::string& what) -> const std::string& {
        if (i >= args.size()) throw UsageError{"missing " + what};
        return args[i++];
    };
    while (i < args.size()) {
        const std::string t = args[i++];
        if (t == "--link") {
            options.link = need("value of --link");
            options.linkGiven = true;
        } else if (t == "--dir") {
            options.dir = need("value of --dir");
        } else if (t == "--trace") {
            options.trace = true;
        } else if (t == "--json") {
            options.json = true;
        } else if (t == "--no-mute") {
            options.mute = false;
        } else if (t == "--force") {
            options.force = true;
        } else if (t == "--help" || t == "-h") {
            options.help = true;
        } else if (t == "--version") {
            options.version = true;
        } else if (t == "read" || t == "load" || t == "save" || t == "verify") {
            commands.push_back({t, {need("operand of " + t)}});
        } else if (t == "diff" || t == "load-channel") {
            const std::string& x = need("operands of " + t);
            const std::string& y = need("operands of " + t);
            commands.push_back({t, {x, y}});
        } else if (t == "dump") {
            const std::string& x = need("START of dump");
            const std::string& y = need("STOP of dump");
            const std::string& z = need("FILE of dump");
            commands.push_back({t, {x, y, z}});
        } else if (t == "write" || t == "convert") {
            Command c{t, {need("operand of " + t)}};
            bool bytes = t == "write" || c.operands[0] == "hex" || c.operands[0] == "db";
            if (bytes) {
                while (i < args.size() && IsHexByteToken(args[i]) && !IsCommandName(args[i]))
                    c.operands.push_back(args[i++]);
            } else {
                c.operands.push_back(need("value to convert"));
            }
            commands.push_back(c);
        } else if (IsEqCommand(t)) {
            Command c{t, {}};
            std::string error = ParseEqOperands(t, args, i, c.operands);
            if (!error.empty()) throw UsageError{error};
            commands.push_back(c);
        } else if (t == "response") {
            Command c{t, {"", "", ""}};
            for (;;) {
                const std::string& o = need("source of response (a file or live)");
                if (o == "--channel") {
                    c.operands[0] = need("value of --channel");
                } else if (o == "--fs") {
                    c.operands[1] = need("value of --fs");
                } else {
                    c.operands[2] = o;
                    break;
                }
            }
            if (c.operands[0].empty()) throw UsageError{"response needs --channel N"};
            commands.push_back(c);
        } else {
            throw UsageError{"unknown command or option: " + t};
        }
    }
    return commands;
}

}  // namespace

std::string HelpText() {
    return R"(Usage: vqm7740ctl [OPTIONS] COMMAND... 

Programs and checks a VQM7740 from scripts, with the address map, configuration files
and link rules of the configuration tool. Several commands run in order in one session.

Options:
  --link sim|none|i2c:/dev/i2c-N   the adapter (default: $VQM7740_LINK, then auto:
                                   the first USB-backed i2c-dev bus, else simulated)
  --dir DIR        where VQM7740.addr and the defaults live (default: .)
  --trace          print every transfer on standard error
  --json           one JSON object per result line on standard output
  --no-mute        load without muting all channels around the records
  --force          let save and dump replace an existing file
  --help, --version

Commands (SUB, START, STOP: hexadecimal subaddress, with or without 0x):
  read SUB                 print the register's bytes (lower-case hex)
  write SUB HEX...         write the register (exactly its number of bytes)
  dump START STOP FILE     read a range and write it in configuration-file form
  load FILE                store and send each record in file order, between a mute
                           and an unmute of all channels
  load-channel FILE BASE   load a channel file (Q1..Q7, T, K, O relative to BASE)
  save FILE                read every register back, write a whole configuration
  verify FILE              read back each register the file sets; list differences
  diff A B                 compare two files, or a file and "live" (the chip)
  convert 5.23 VALUE       decimal to 5.23 bytes       convert 25.23 VALUE
  convert hex B B B B      5.23 bytes to decimal (8 bytes: 25.23)
  convert db B B B B       5.23 bytes to decibels      convert linear DB
  response --channel N [--fs HZ] FILE|live
                           the channel's seven-biquad cascade as CSV (frequency_hz,
                           gain_db) at every whole frequency up to fs/2; fs from
                           --fs, else the chip's clock register (live) or the file's
                           0x00 record, else 48000. FILE may be a channel file
                           (Q1..Q7 records, e.g. *.EQ774X) for the channel
  eq-import FILTERS --fs HZ --out FILE
                           REW / Equalizer APO filter text to a channel file
                           designed at HZ, with the parameters in !PEQ lines
  eq-export FILE [--fs HZ] a designer channel file's filters as filter text

Exit status: 0 success; 1 the device failed (the link's error text and the subaddress
on standard error); 2 bad usage or an unreadable or unwritable file; 3 verify or diff
found differences.

Example: vqm7740ctl --link sim load a.cfg read 0x41 verify a.cfg
)";
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const Environment& env) {
    Options options;
    std::vector<Command> commands;
    try {
        commands = Parse(args, options);
    } catch (const UsageError& e) {
        err << "vqm7740ctl: " << e.message << "\n" << "Try vqm7740ctl --help\n";
        return kExitUsage;
    }
    if (options.help) {
        out << HelpText();
        return kExitOk;
    }
    if (options.version) {
        out << kVersion << "\n";
        return kExitOk;
    }
    if (commands.empty()) {
        err << HelpText();
        return kExitUsage;
    }
    Session session(options, env, out, err);
    try {
        for (const Command& c : commands) session.Execute(c);
    } catch (const UsageError& e) {
        err << "vqm7740ctl: " << e.message << "\n";
        return kExitUsage;
    } catch (const DeviceError& e) {
        err << "vqm7740ctl: " << e.message << "\n";
        return kExitDevice;
    }
    return session.differences ? kExitDifferent : kExitOk;
}

}  // namespace vqmctl
