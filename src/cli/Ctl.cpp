#include "Ctl.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>

#include "CommandOption.h"
#include "CtlEq.h"
#include "CtlExport.h"
#include "Json.h"
#include "TracingTransport.h"
#include "blocks/ChannelFilePlacement.h"
#include "blocks/Dataclocksunit.h"
#include "coeff/BiquadResponse.h"
#include "coeff/Conversions.h"
#include "link/AdapterList.h"
#include "link/I2cLink.h"
#include "link/LinkObserver.h"
#include "link/SimulatedDevice.h"
#include "link/TransportFactory.h"
#include "regimage/ConfigFileReader.h"
#include "regimage/Configdataunit.h"
#include "regimage/FirmwareExport.h"
#include "regimage/SafeFileWriter.h"

namespace vqmctl {

namespace {

constexpr const char* kVersion = "vqm7740ctl " VQM_VERSION;
constexpr int kMuteSubaddress = 0x0F;
constexpr const char* kAddressMapFile = "VQM7740.addr";

// A usage or file problem found while parsing or running; ends the run with kExitUsage.
struct UsageError {
    std::string message;
};

// A device failure; ends the run with kExitDevice.
struct DeviceError {
    std::string message;
};

// Standard output refused what the run printed (a full disk, /dev/full, a closed pipe):
// the result is lost, and the run ends with kExitDevice rather than as a success.
struct OutputError {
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

struct Options {
    std::string link;
    bool linkGiven = false;
    std::string address;
    bool addressGiven = false;
    uint8_t address7 = vqm::kDefaultDeviceAddress7;  // decided before any command runs
    std::string dir;  // "" until --dir or the search decides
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

using RegisterMap = std::map<int, std::vector<uint8_t>>;

class Session {
public:
    Session(const Options& options, const Environment& env, std::ostream& out, std::ostream& err)
        : options_(options), env_(env), out_(out), err_(err) {}

    void CmdRead(const Command& c);
    void CmdWrite(const Command& c);
    void CmdDump(const Command& c);
    void CmdLoad(const Command& c) { Load(c, false); }
    void CmdLoadChannel(const Command& c) { Load(c, true); }
    void CmdSave(const Command& c);
    void CmdVerify(const Command& c) { Verify(c, false); }
    void CmdVerifyChannel(const Command& c) { Verify(c, true); }
    void CmdDiff(const Command& c);
    void CmdConvert(const Command& c);
    void CmdResponse(const Command& c);
    void CmdExport(const Command& c);
    void CmdEq(const Command& c);
    void CmdAdapters(const Command& c);

    // The checks a command allows before the run's first transfer: its subaddresses, its
    // register sizes and the files it will write.
    void Precheck(const Command& c);
    void Begin(const std::string& command) { command_ = command; }
    // Standard output after the run's last line.
    void CheckOutput();
    // Register writes sent (or tried) in this run: a usage error after one of them is no
    // longer "nothing changed".
    size_t WritesSent() const { return writesSent_; }

    bool differences = false;

private:
    vqm::TConfigDataUnit& Image();
    vqm::I2cLink& Link();
    [[noreturn]] void DeviceFailure(int sub, const std::string& more = std::string());
    void CheckDevice(int sub);
    std::string ReadFileOrFail(const std::string& file);
    void CheckTarget(const std::string& file);
    void WriteOutput(const std::string& file, const std::string& content, const std::string& what);
    void Print(const std::string& text);
    std::vector<uint8_t> ReadRegister(int sub);
    void ReadAll(const std::vector<int>& subs, const std::string& file);
    void SendRegister(int sub);
    void Mute(uint8_t value);
    RegisterMap FileRegisters(const std::string& file, bool channel = false, int base = 0);
    void Report(const std::string& text, const Json& json);
    std::string RegisterName(int sub);
    void Load(const Command& c, bool channel);
    void Verify(const Command& c, bool channel);
    void CheckPlacement(const Command& c, const std::string& content, int base);

    const Options& options_;
    const Environment& env_;
    std::ostream& out_;
    std::ostream& err_;
    std::unique_ptr<vqm::TConfigDataUnit> image_;
    std::unique_ptr<vqm::I2cLink> link_;
    Recorder recorder_;
    std::optional<std::string> standardInput_;  // read once, for every "-" of the run
    size_t writesSent_ = 0;
    std::string command_;  // the command running, for messages about its output
};

int ParseBase(const std::string& text) {
    const int base = ParseInteger(text, "BASE");
    if (base < 0 || base > 255) throw UsageError{"BASE takes 0..255: " + text};
    return base;
}

Json CommandJson(const std::string& name) {
    Json j;
    j["command"] = name;
    return j;
}

vqm::TConfigDataUnit& Session::Image() {
    if (!image_) {
        image_ = std::make_unique<vqm::TConfigDataUnit>(nullptr);
        std::string map = (std::filesystem::path(options_.dir) / kAddressMapFile).string();
        std::string why;
        std::string content;
        if (!vqm::ReadTextFile(map, content, why)) {
            std::string searched;
            for (const std::string& dir : env_.dataDirectories)
                searched += (searched.empty() ? "" : ", ") + dir;
            throw UsageError{"cannot read the address map " + why +
                             (searched.empty() ? std::string()
                                               : " (looked in " + searched + "; use --dir DIR)")};
        }
        image_->LoadAddressMapText(content);
        for (const std::string& problem : image_->AddressMapProblems())
            err_ << "vqm7740ctl: warning: " << map << " " << problem << "\n";
        const uint8_t address8 = static_cast<uint8_t>(options_.address7 << 1);
        image_->SetDeviceAddressSource([address8] { return address8; });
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
            // The simulated device only when asked for: a test station must never pass a
            // board that was not there.
            std::string error;
            transport = vqm::CreateRequestedTransport(vqm::ParseLinkSetting(setting), options_.dir,
                                                      vqm::SysfsRootFromEnvironment(), error);
            if (!transport && !error.empty()) throw DeviceError{error};
        }
        // The simulated chip stands for the one on the board, strapped where it is.
        if (auto* sim = dynamic_cast<vqm::SimulatedDevice*>(transport.get()))
            sim->SetDeviceAddress7(options_.address7);
        if (transport && options_.trace)
            transport =
                std::make_unique<TracingTransport>(std::move(transport), err_, options_.json);
        link_ = std::make_unique<vqm::I2cLink>(std::move(transport), nullptr);
        link_->SetObserver(&recorder_);
        // A script must not reset the chip behind the user's back: ask for the connection
        // only, no reset pulse.
        link_->CheckConnection();
        Image().SetLink(link_.get());
    }
    return *link_;
}

void Session::DeviceFailure(int sub, const std::string& more) {
    const std::string reason = link_ ? link_->LastError() : std::string();
    // Refused before anything reached the bus (no node, not an adapter, SMBus only): no
    // register is to blame.
    if (link_ && link_->HasTransport() && !link_->UsbConnected() && !reason.empty())
        throw DeviceError{reason + more};
    std::string text = recorder_.status.empty() ? vqm::kTextUsbError : recorder_.status;
    text += " at subaddress " + SubText(sub);
    if (!reason.empty()) text += ": " + reason;
    throw DeviceError{text + more};
}

// As every command and the exports name a register: without the map's comment mark.
std::string Session::RegisterName(int sub) {
    return vqm::DisplayRegisterName(Image().GetRegisterName(sub));
}

void Session::CheckDevice(int sub) {
    if (link_ && link_->UsbConnected() && link_->I2cOk()) return;
    DeviceFailure(sub);
}

std::string Session::ReadFileOrFail(const std::string& file) {
    std::string content;
    if (file == "-") {
        if (!standardInput_) {
            if (!env_.in) throw UsageError{"no standard input to read"};
            standardInput_ = std::string(std::istreambuf_iterator<char>(*env_.in),
                                         std::istreambuf_iterator<char>());
        }
        content = *standardInput_;
    } else {
        std::string why;
        if (!vqm::ReadTextFile(file, content, why)) throw UsageError{"cannot read " + why};
    }
    return vqm::NormalizeLineEnds(content);
}

// Before any transfer: the file may be written, and is not replaced without --force.
void Session::CheckTarget(const std::string& file) {
    if (file == "-") return;
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
        throw UsageError{"cannot write " + file + ": " + ec.message()};
    if (fs::exists(st) && !options_.force)
        throw UsageError{file + " exists; use --force to replace it"};
    if (fs::is_directory(st)) throw UsageError{"cannot write " + file + ": a directory"};
    fs::path dir = fs::path(file).parent_path();
    if (dir.empty()) dir = ".";
    if (!fs::is_directory(dir, ec))
        throw UsageError{"cannot write " + file + ": " +
                         (ec ? ec.message() : dir.string() + " is not a directory")};
}

// What failed to reach standard output, and why, from the errno of the failed write.
[[noreturn]] void LostOutput(int error, const std::string& what) {
    throw OutputError{"cannot write to standard output" +
                      (error ? ": " + std::string(std::strerror(error)) : std::string()) + "; " +
                      what + " is lost or cut short"};
}

void Session::Print(const std::string& text) {
    if (!out_) LostOutput(0, "the output of " + command_);
    errno = 0;
    out_ << text;
    out_.flush();
    if (!out_) LostOutput(errno, "the output of " + command_);
}

void Session::CheckOutput() {
    out_.flush();
    if (!out_) LostOutput(errno, "the output of " + command_);
}

void Session::WriteOutput(const std::string& file, const std::string& content,
                          const std::string& what) {
    if (file == "-") {
        if (!out_) LostOutput(0, what);
        errno = 0;
        out_ << content;
        out_.flush();
        if (!out_) LostOutput(errno, what);
        return;
    }
    std::string why;
    if (!vqm::SafeFileWriter::Write(file, content, why)) throw UsageError{"cannot write " + why};
}

void Session::Precheck(const Command& c) {
    command_ = c.name;
    const std::string& n = c.name;
    auto registerAt = [this](const std::string& text) {
        const int sub = ParseSubaddress(text);
        if (Image().GetRegisterSize(sub) == 0) throw UsageError{"no register at " + SubText(sub)};
        return sub;
    };
    if (n == "read") {
        registerAt(c.operands[0]);
    } else if (n == "write") {
        const int sub = registerAt(c.operands[0]);
        const uint32_t size = Image().GetRegisterSize(sub);
        if (c.operands.size() - 1 != size)
            throw UsageError{"register " + SubText(sub) + " has " + std::to_string(size) +
                             " bytes, " + std::to_string(c.operands.size() - 1) + " given"};
    } else if (n == "dump") {
        ParseSubaddress(c.operands[0]);
        ParseSubaddress(c.operands[1]);
        CheckTarget(c.operands[2]);
    } else if (n == "save") {
        CheckTarget(c.operands[0]);
    } else if (n == "export") {
        if (!c.operands[2].empty()) CheckTarget(c.operands[2]);
    } else if (n == "eq-import" || n == "eq-fit") {
        CheckTarget(c.operands[2]);
    }
}

std::vector<uint8_t> Session::ReadRegister(int sub) {
    Link();
    if (Image().GetRegisterSize(sub) == 0) throw UsageError{"no register at " + SubText(sub)};
    Image().ReadRegisters(static_cast<uint8_t>(sub), static_cast<uint8_t>(sub));
    CheckDevice(sub);
    vqm::RegisterBytes data = Image().GetRegister(sub);
    return std::vector<uint8_t>(data.begin(), data.begin() + Image().GetRegisterSize(sub));
}

// Reads the registers for a file; a failure names the register and writes nothing.
void Session::ReadAll(const std::vector<int>& subs, const std::string& file) {
    Link();
    const size_t read = Image().ReadRegisterList(subs);
    if (read < subs.size())
        DeviceFailure(subs[read], "; " + std::to_string(read) + " of " +
                                      std::to_string(subs.size()) +
                                      " register(s) read, nothing written to " + file);
}

void Session::SendRegister(int sub) {
    Link();
    ++writesSent_;
    Image().SendRegister(sub);
    CheckDevice(sub);
}

void Session::Mute(uint8_t value) {
    Image().SetRegister(kMuteSubaddress, std::vector<uint8_t>(vqm::kMaxRegisterBytes, value));
    SendRegister(kMuteSubaddress);
}

void Session::Report(const std::string& text, const Json& json) {
    if (options_.json) {
        Print(JsonLine(json) + "\n");
    } else if (!text.empty()) {
        Print(text + "\n");
    }
}

void Session::CmdExport(const Command& c) {
    // A live export reads back only the registers a whole-configuration file holds, and a
    // failure names the register.
    const std::string target = c.operands[2].empty() ? std::string("the output") : c.operands[2];
    ExportSession s{Image(), [this, target] { ReadAll(Image().SavedRegisterList(), target); },
                    options_.force, out_, [](const std::string& m) { throw UsageError{m}; }};
    RunExport(c.operands, s);
    CheckOutput();
}

void Session::CmdEq(const Command& c) {
    const std::string error = RunEqCommand(c.name, c.operands, options_.force, options_.json, out_, err_);
    if (!error.empty()) throw UsageError{error};
    CheckOutput();
}

void Session::CmdAdapters(const Command&) {
    const std::vector<vqm::I2cAdapterInfo> adapters =
        vqm::ListI2cAdapters(env_.sysfsRoot, env_.devRoot);
    const std::string address = vqm::AddressText(options_.address7);
    for (const vqm::I2cAdapterInfo& a : adapters) {
        const vqm::AddressProbe probe = vqm::ProbeAddress(a.node, options_.address7);
        Json j = CommandJson("adapters");
        j["node"] = a.node;
        j["bus"] = a.bus;
        j["name"] = a.name;
        std::string usb = "not on USB";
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
    Json j = CommandJson("adapters");
    j["buses"] = adapters.size();
    j["address"] = address;
    Report(adapters.empty() ? "no i2c-dev buses (is the i2c-dev module loaded?)"
                            : std::to_string(adapters.size()) + " i2c-dev bus(es)",
           j);
}

void Session::CmdRead(const Command& c) {
    int sub = ParseSubaddress(c.operands[0]);
    std::vector<uint8_t> bytes = ReadRegister(sub);
    Json j = CommandJson("read");
    j["subaddress"] = SubText(sub);
    j["name"] = RegisterName(sub);
    AddBytes(j, "bytes", "values", bytes);
    Report(HexText(bytes), j);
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
    Json j = CommandJson("write");
    j["subaddress"] = SubText(sub);
    AddBytes(j, "bytes", "values", bytes);
    Report("", j);
}

void Session::CmdDump(const Command& c) {
    const int first = ParseSubaddress(c.operands[0]);
    // A stop below the start reads the start register alone, as the register window does.
    const int last = std::max(first, ParseSubaddress(c.operands[1]));
    const std::string& file = c.operands[2];
    CheckTarget(file);
    // The dump holds exactly the registers read: the walk never reaches 0xFF from below.
    const std::vector<int> subs = vqm::TConfigDataUnit::RangeWalk(
        static_cast<uint8_t>(first), static_cast<uint8_t>(last));
    ReadAll(subs, file);
    WriteOutput(file, Image().RegisterListText(subs),
                "the dump of " + SubText(subs.front()) + ".." + SubText(subs.back()) + " (" +
                    std::to_string(subs.size()) + " register(s))");
    if (file == "-") return;
    Json j = CommandJson("dump");
    j["first"] = SubText(subs.front());
    j["last"] = SubText(subs.back());
    j["file"] = file;
    Report("dumped " + SubText(subs.front()) + ".." + SubText(subs.back()) + " to " + file, j);
}

// The base a channel command places its file at: BASE, --channel N or --drc N.
int ChannelBaseOf(const Command& c) {
    if (!c.operands[2].empty())
        return vqm::EqChannelFileBase(ParseInteger(c.operands[2], "--channel"));
    if (!c.operands[3].empty())
        return vqm::CompressorFileBase(ParseInteger(c.operands[3], "--drc"));
    return ParseBase(c.operands[1]);
}

void Session::CheckPlacement(const Command& c, const std::string& content, int base) {
    auto sizeOf = [this](int sub) { return Image().GetRegisterSize(sub); };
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

void Session::Load(const Command& c, bool channel) {
    const std::string& file = c.operands[0];
    const int base = channel ? ChannelBaseOf(c) : 0;
    std::string content = ReadFileOrFail(file);
    auto sizeOf = [this](int sub) { return Image().GetRegisterSize(sub); };
    if (channel) CheckPlacement(c, content, base);
    {
        vqm::ConfigRecord record;
        vqm::ConfigFileReader probe(content, sizeOf, channel, base);
        if (!probe.Next(record))
            throw UsageError{file + " holds no register records" +
                             (channel
                                  ? std::string()
                                  : "; a channel file loads with load-channel FILE --channel N")};
    }
    Link();
    std::vector<int> sent;
    // Between the mute and the unmute, the file's own channel mutes would let channels
    // play while the rest loads, and the unmute would then undo them: they are held back
    // and sent last, in the unmute's place.
    auto held = [this](const vqm::ConfigRecord& r) {
        return options_.mute && r.subaddress == kMuteSubaddress && r.byteCount > 0;
    };
    std::optional<vqm::ConfigRecord> fileMutes;
    bool muted = false;  // all channels muted by this load, not yet unmuted
    try {
        if (options_.mute) {
            Mute(0xFF);
            muted = true;
        }
        vqm::ConfigRecord record;
        if (channel) {
            vqm::ConfigFileReader store(content, sizeOf, true, base);
            while (store.Next(record)) {
                if (held(record)) continue;
                Image().SetRegister(record.subaddress, record.bytes.data());
            }
        }
        vqm::ConfigFileReader reader(content, sizeOf, channel, base);
        while (reader.Next(record)) {
            if (held(record)) {
                fileMutes = record;
                continue;
            }
            if (!channel) Image().SetRegister(record.subaddress, record.bytes.data());
            SendRegister(record.subaddress);
            sent.push_back(record.subaddress);
        }
        if (fileMutes) {
            Image().SetRegister(kMuteSubaddress, fileMutes->bytes.data());
            SendRegister(kMuteSubaddress);
            sent.push_back(kMuteSubaddress);
        } else if (options_.mute) {
            Mute(0x00);
        }
        muted = false;
    } catch (const DeviceError& e) {
        std::string names;
        for (int s : sent) names += (names.empty() ? "" : " ") + SubText(s);
        std::string left;
        if (muted) {
            // The unmute never went out: silence that looks like a dead board unless said.
            const std::string unmute =
                fileMutes ? Hex(fileMutes->bytes.data(), Image().GetRegisterSize(kMuteSubaddress))
                          : std::string("00");
            left =
                "; every channel is left muted (0x0f = ff): load the file again, or unmute with "
                "\"vqm7740ctl write 0f " +
                unmute + "\"";
        }
        throw DeviceError{e.message + "; " + std::to_string(sent.size()) +
                          " record(s) sent before: " + (names.empty() ? "none" : names) + left};
    }
    Json j = CommandJson(c.name);
    j["file"] = file;
    j["sent"] = Json::array();
    for (int s : sent) j["sent"].push_back(SubText(s));
    Report("loaded " + std::to_string(sent.size()) + " record(s) from " + file, j);
}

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

RegisterMap Session::FileRegisters(const std::string& file, bool channel, int base) {
    std::string content = ReadFileOrFail(file);
    auto sizeOf = [this](int sub) { return Image().GetRegisterSize(sub); };
    vqm::ConfigFileReader reader(content, sizeOf, channel, base);
    RegisterMap regs;
    vqm::ConfigRecord r;
    // A later record of the same register wins, as it does when the file is loaded.
    while (reader.Next(r)) {
        if (r.byteCount == 0) continue;
        regs[r.subaddress] = std::vector<uint8_t>(r.bytes.begin(), r.bytes.begin() + r.byteCount);
    }
    return regs;
}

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
    int bad = 0;
    size_t compared = 0;
    for (const auto& [sub, bytes] : expected) {
        std::vector<uint8_t> actual;
        try {
            actual = ReadRegister(sub);
        } catch (const DeviceError& e) {
            throw DeviceError{e.message + "; " + std::to_string(compared) + " of " +
                              std::to_string(expected.size()) + " register(s) compared before"};
        }
        ++compared;
        if (actual == bytes) continue;
        ++bad;
        std::string name = RegisterName(sub);
        Json j = CommandJson(c.name);
        j["subaddress"] = SubText(sub);
        j["name"] = name;
        AddBytes(j, "file", "file_values", bytes);
        AddBytes(j, "device", "device_values", actual);
        Report(SubText(sub) + " " + name + ": file " + HexText(bytes) + ", device " +
                   HexText(actual),
               j);
    }
    if (bad) differences = true;
    Json j = CommandJson(c.name);
    j["file"] = file;
    j["registers"] = expected.size();
    j["different"] = bad;
    Report(bad ? std::to_string(bad) + " register(s) differ from " + file
               : "all " + std::to_string(expected.size()) + " register(s) match " + file,
           j);
}

void Session::CmdDiff(const Command& c) {
    const std::string& a = c.operands[0];
    const std::string& b = c.operands[1];
    if (a == "live" && b == "live") throw UsageError{"diff needs at least one file"};
    RegisterMap left = a == "live" ? RegisterMap{} : FileRegisters(a);
    RegisterMap right = b == "live" ? RegisterMap{} : FileRegisters(b);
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
        std::string name = RegisterName(sub);
        std::string text;
        Json j = CommandJson("diff");
        j["subaddress"] = SubText(sub);
        j["name"] = name;
        if (where == 1) {
            text = "only in " + a;
            j["only"] = a;
        } else if (where == 2) {
            text = "only in " + b;
            j["only"] = b;
        } else if (left[sub] != right[sub]) {
            text = a + " " + HexText(left[sub]) + ", " + b + " " + HexText(right[sub]);
            AddBytes(j, "a", "a_values", left[sub]);
            AddBytes(j, "b", "b_values", right[sub]);
        } else {
            continue;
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
    Json j = CommandJson("convert");
    j["form"] = form;
    j["result"] = result;
    Report(result, j);
}

// operands: source (a file or "live"), channel, sample rate ("" = from the source).
void Session::CmdResponse(const Command& c) {
    int channel = ParseInteger(c.operands[1], "--channel");
    if (channel < 1 || channel > 8) throw UsageError{"--channel takes 1..8"};
    const std::string& source = c.operands[0];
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
        if (c.operands[2].empty()) fs = rateOfClockByte(ReadRegister(0x00).at(0));
    } else {
        regs = FileRegisters(source);
        const double fileFs = AddChannelFileBiquads(ReadFileOrFail(source), channel, regs);
        if (c.operands[2].empty()) {
            auto clock = regs.find(0x00);
            fs = clock != regs.end() && !clock->second.empty() ? rateOfClockByte(clock->second[0])
                                                               : fileFs > 0.0 ? fileFs : 48000.0;
        }
    }
    if (!c.operands[2].empty()) {
        fs = vqm::ParseDecimal(c.operands[2]);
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
    std::string csv = options_.json ? "" : "frequency_hz,gain_db\n";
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
        csv += line;
    }
    Print(csv);
}

// What a command takes after its positional operands.
enum class Rest {
    None,
    HexBytes,  // hexadecimal byte tokens for as long as they come
    Convert,   // hex and db: byte tokens as HexBytes; the other forms: exactly one value
};

// One command of the tool: adding a command is one entry here and its Session method;
// adding an option to a command is one entry in its option table.
struct CommandEntry {
    const char* name;
    std::vector<const char*> positional;  // the names of its positional operands
    Rest rest;
    std::vector<CommandOption> (*options)(const std::string& command);  // null: none
    // A check of the parsed operands that needs no file and no device; "" when fine.
    std::string (*check)(const std::vector<std::string>& operands);
    const char* summary;  // for the help, lines without indentation
    void (Session::*run)(const Command&);
};

std::vector<CommandOption> ResponseOptions(const std::string&) {
    return {
        {"--channel", "N", 1, "the DAP channel, 1 to 8", true},
        {"--fs", "HZ", 2, "the sample rate (default: the chip's clock register or the file's)"},
    };
}

std::vector<CommandOption> ExportCommandOptions(const std::string&) { return ExportOptions(); }

// load-channel and verify-channel: FILE, BASE, then these.
std::vector<CommandOption> ChannelOptions(const std::string&) {
    return {
        {"--channel", "N", 2, "the EQ channel, 1 to 8, whose biquads the Q records go to"},
        {"--drc", "N", 3, "the compressor, 1 or 2, whose T, K and O the records go to"},
    };
}

// Exactly one way of placing the file, with a number that places it somewhere.
std::string CheckChannelOperands(const std::vector<std::string>& o) {
    const int given = !o[1].empty() + !o[2].empty() + !o[3].empty();
    if (given == 0) return "a channel file needs --channel N, --drc N or a BASE";
    if (given > 1) return "give one of --channel N, --drc N and BASE";
    try {
        if (!o[1].empty()) ParseBase(o[1]);
        if (!o[2].empty() &&
            (ParseInteger(o[2], "--channel") < 1 || ParseInteger(o[2], "--channel") > 8))
            return "--channel takes 1..8";
        if (!o[3].empty() && (ParseInteger(o[3], "--drc") < 1 || ParseInteger(o[3], "--drc") > 2))
            return "--drc takes 1 or 2";
    } catch (const UsageError& e) {
        return e.message;
    }
    return std::string();
}

// One row per command, kept in columns (clang-format would give every field its own line).
// clang-format off
const CommandEntry kCommands[] = {
    {"read", {"SUB"}, Rest::None, nullptr, nullptr, "print the register's bytes (lower-case hex)",
     &Session::CmdRead},
    {"write", {"SUB"}, Rest::HexBytes, nullptr, nullptr,
     "write the register (exactly its number of bytes)", &Session::CmdWrite},
    {"dump", {"START", "STOP", "FILE"}, Rest::None, nullptr, nullptr,
     "read START..STOP (START alone when STOP is below it; never\n"
     "0xFF from below) and write those registers",
     &Session::CmdDump},
    {"load", {"FILE"}, Rest::None, nullptr, nullptr,
     "store and send each record in file order, between a mute\n"
     "and an unmute of all channels; the file's own channel\n"
     "mutes (0x0F) are sent last, in the unmute's place",
     &Session::CmdLoad},
    {"load-channel", {"FILE", "[BASE]"}, Rest::None, &ChannelOptions, &CheckChannelOperands,
     "load a channel file on EQ channel N (its Q1..Q7 on the\n"
     "channel's biquads) or on compressor N (its T, K, O), or at\n"
     "BASE: Q1..Q7 go to 0x51+BASE..0x57+BASE (0 for channel 1,\n"
     "7 for channel 2, ...), T, K, O to BASE-103..BASE-101 (0:\n"
     "DRC1, 5: DRC2); a record that would leave its block is\n"
     "refused before any transfer",
     &Session::CmdLoadChannel},
    {"save", {"FILE"}, Rest::None, nullptr, nullptr,
     "read back the registers of a whole configuration, write it", &Session::CmdSave},
    {"verify", {"FILE"}, Rest::None, nullptr, nullptr,
     "read back each register the file sets; list differences", &Session::CmdVerify},
    {"verify-channel", {"FILE", "[BASE]"}, Rest::None, &ChannelOptions, &CheckChannelOperands,
     "read back the registers a channel file sets where\n"
     "load-channel puts it; list differences",
     &Session::CmdVerifyChannel},
    {"diff", {"A", "B"}, Rest::None, nullptr, nullptr,
     "compare two files, or a file and \"live\" (the chip)", &Session::CmdDiff},
    {"convert", {"FORM"}, Rest::Convert, nullptr, nullptr,
     "5.23 VALUE, 25.23 VALUE: decimal to 5.23 (25.23) bytes;\n"
     "hex B B B B: 5.23 bytes to decimal (8 bytes: 25.23);\n"
     "db B B B B: 5.23 bytes to decibels; linear DB: decibels\n"
     "to the linear coefficient",
     &Session::CmdConvert},
    {"response", {"FILE|live"}, Rest::None, &ResponseOptions, nullptr,
     "the channel's seven-biquad cascade as CSV (frequency_hz,\n"
     "gain_db) at every whole frequency up to fs/2; fs from\n"
     "--fs, else the chip's clock register (live) or the file's\n"
     "0x00 record, else 48000. FILE may be a channel file\n"
     "(Q1..Q7 records, e.g. *.EQ774X) for the channel",
     &Session::CmdResponse},
    {"export", {"FILE|live"}, Rest::None, &ExportCommandOptions, &CheckExportOperands,
     ExportSummary(), &Session::CmdExport},
    {"eq-import", {"FILTERS"}, Rest::None, &EqCommandOptions, nullptr,
     "REW / Equalizer APO filter text to a channel file\n"
     "designed at HZ, with the parameters in !PEQ lines; a text\n"
     "of more than 7 active filters is refused unless --first N\n"
     "(1-7) takes only the first N (the rest named in a note)",
     &Session::CmdEq},
    {"eq-export", {"FILE"}, Rest::None, &EqCommandOptions, nullptr,
     "a designer channel file's filters as filter text", &Session::CmdEq},
    {"adapters", {}, Rest::None, nullptr, nullptr,
     "list the i2c-dev buses: the adapter's name, the USB device\n"
     "it sits on (path, vendor:product, serial) and whether a\n"
     "device answers at the address (asked with a read, never\n"
     "a write)",
     &Session::CmdAdapters},
    {"eq-fit", {"MEASUREMENT"}, Rest::None, &EqCommandOptions, nullptr,
     "fit N peaking filters (default 7) so that the measurement\n"
     "(REW text, .frd, CSV, Klippel or Audio Precision text;\n"
     "smoothed 1/12 octave unless asked) through them comes\n"
     "closest to the target over LO..HI (default 20:20000), with\n"
     "filters up to 10 kHz, the cascade's level over the range\n"
     "within 1 dB of 0 dB, at most 6 dB above that level and no\n"
     "boost below the low roll-off; writes a channel file with\n"
     "the parameters in !PEQ lines and prints the RMS and\n"
     "largest deviation before and after",
     &Session::CmdEq},
};
// clang-format on

const CommandEntry* FindCommand(const std::string& name) {
    for (const CommandEntry& entry : kCommands)
        if (name == entry.name) return &entry;
    return nullptr;
}

std::vector<CommandOption> OptionsOf(const CommandEntry& entry) {
    return entry.options ? entry.options(entry.name) : std::vector<CommandOption>{};
}

// The options that hold for the whole run, wherever they stand.
enum class Global { Link, Address, Dir, Trace, Json, NoMute, Force, Help, Version };

struct GlobalOption {
    const char* name;
    const char* alias;
    bool value;
    Global id;
};

const GlobalOption kGlobalOptions[] = {
    {"--link", nullptr, true, Global::Link},     {"--address", nullptr, true, Global::Address},
    {"--dir", nullptr, true, Global::Dir},       {"--trace", nullptr, false, Global::Trace},
    {"--json", nullptr, false, Global::Json},    {"--no-mute", nullptr, false, Global::NoMute},
    {"--force", nullptr, false, Global::Force},  {"--help", "-h", false, Global::Help},
    {"--version", "-V", false, Global::Version},
};

// The usage line of a command, from its table entry. `inner` joins an option and its
// value, so that a line break can be kept out of the pair.
std::string UsageOf(const CommandEntry& entry, char inner = ' ') {
    std::string usage = entry.name;
    for (const char* p : entry.positional) usage += std::string(" ") + p;
    if (entry.rest == Rest::HexBytes) usage += " HEX...";
    if (entry.rest == Rest::Convert) usage += " VALUE...";
    for (const CommandOption& o : OptionsOf(entry)) {
        std::string text = o.name;
        if (o.value) text += inner + std::string(o.value);
        usage += o.required ? " " + text : " [" + text + "]";
    }
    return usage;
}

// Words of `text` in lines of at most `width` columns; the first line starts at column
// `start`, the later ones are indented by `indent`.
std::string Wrap(const std::string& text, size_t width, size_t indent, size_t start = 0) {
    std::istringstream words(text);
    std::string result, word;
    size_t column = start;
    bool lineEmpty = true;
    while (words >> word) {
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

std::string Unglue(std::string text) {
    std::replace(text.begin(), text.end(), kGlue, ' ');
    return text;
}

std::string CommandHelp(const CommandEntry& entry) {
    const std::string prefix = "Usage: vqm7740ctl [OPTIONS] ";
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
            left +=
                left.size() < 26 ? std::string(26 - left.size(), ' ') : "\n" + std::string(26, ' ');
            text += left +
                    Wrap(std::string(o.help) + (o.required ? " (required)" : ""), 88, 26, 26) +
                    "\n";
        }
    }
    text +=
        "\nThe options of the whole run (--link, --dir, --force, ...) may stand anywhere:\n"
        "see vqm7740ctl --help.\n";
    return text;
}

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

// A word that names an option: "-" alone is standard input or output, and "-0.1" a number.
bool IsOptionWord(const std::string& w) {
    return w.size() >= 2 && w[0] == '-' &&
           !(std::isdigit(static_cast<unsigned char>(w[1])) || w[1] == '.');
}

// "[BASE]": a positional operand that may be left out; a command's name is never taken
// for it.
bool IsOptional(const char* positional) { return positional[0] == '['; }

// Whether the command takes `word` as one more operand after its positional ones.
bool TakesMore(const Command& c, const CommandEntry& entry, const std::string& word) {
    switch (entry.rest) {
        case Rest::None:
            return false;
        case Rest::HexBytes:
            return IsHexByteToken(word) && !FindCommand(word);
        case Rest::Convert:
            if (c.operands[0] == "hex" || c.operands[0] == "db")
                return IsHexByteToken(word) && !FindCommand(word);
            return c.operands.size() < 2;
    }
    return false;
}

// The checks a command's words allow before anything runs: its operands and required
// options are there, and its own check passes.
void FinishCommand(const ParsedCommand& p, size_t positionalTaken) {
    const CommandEntry& e = *p.entry;
    if (positionalTaken < e.positional.size() && !IsOptional(e.positional[positionalTaken])) {
        const std::string name = e.positional[positionalTaken];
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
        missing = missing || p.command.operands[o.slot].empty();
        required += (required.empty() ? "" : " and ") + std::string(o.name) +
                    (o.value ? std::string(" ") + o.value : std::string());
    }
    if (missing) throw UsageError{std::string(e.name) + " needs " + required};
    if (e.check) {
        const std::string error = e.check(p.command.operands);
        if (!error.empty()) throw UsageError{error};
    }
}

// Splits the command line into options and commands, checking arity before anything runs.
// The options of the run and those of a command may stand anywhere, in any order, as
// --name VALUE or --name=VALUE (a unique beginning of a name will do); after "--" every
// word is a command or an operand, so a file may be named "--force".
ParsedLine Parse(const std::vector<std::string>& args, Options& options) {
    ParsedLine line;
    ParsedCommand* current = nullptr;
    std::vector<CommandOption> currentOptions;
    size_t positionalTaken = 0;
    bool optionsEnded = false;
    auto finish = [&] {
        if (current) FinishCommand(*current, positionalTaken);
    };
    for (size_t i = 0; i < args.size();) {
        const std::string word = args[i++];
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
            continue;
        }
        const bool anyWord = current && positionalTaken == current->entry->positional.size() &&
                             current->entry->rest == Rest::Convert &&
                             TakesMore(current->command, *current->entry, word);
        if (!optionsEnded && !anyWord && IsOptionWord(word)) {
            const size_t eq = word.rfind("--", 0) == 0 ? word.find('=') : std::string::npos;
            const std::string name = word.substr(0, eq);
            // An exact name first, then a unique beginning of one.
            const CommandOption* commandOption = nullptr;
            const GlobalOption* global = nullptr;
            for (const CommandOption& o : currentOptions)
                if (name == o.name || (o.alias && name == o.alias)) commandOption = &o;
            for (const GlobalOption& g : kGlobalOptions)
                if (!commandOption && (name == g.name || (g.alias && name == g.alias))) global = &g;
            if (!commandOption && !global && name.rfind("--", 0) == 0 && name.size() > 2) {
                std::string candidates;
                int found = 0;
                for (const CommandOption& o : currentOptions) {
                    if (std::string(o.name).rfind(name, 0) != 0) continue;
                    commandOption = &o;
                    candidates += (found++ ? ", " : "") + std::string(o.name);
                }
                for (const GlobalOption& g : kGlobalOptions) {
                    if (std::string(g.name).rfind(name, 0) != 0) continue;
                    global = &g;
                    candidates += (found++ ? ", " : "") + std::string(g.name);
                }
                if (found > 1)
                    throw UsageError{"ambiguous option " + name + " (" + candidates + ")"};
            }
            if (!commandOption && !global) throw UsageError{"unknown option: " + name};
            const bool takesValue = commandOption ? commandOption->value != nullptr : global->value;
            const std::string shown = commandOption ? commandOption->name : global->name;
            std::string value;
            if (eq != std::string::npos) {
                if (!takesValue) throw UsageError{shown + " takes no value"};
                value = word.substr(eq + 1);
            } else if (takesValue) {
                if (i >= args.size()) throw UsageError{"missing value of " + shown};
                value = args[i++];
            }
            if (commandOption) {
                current->command.operands[commandOption->slot] = takesValue ? value : "1";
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
        finish();
        currentOptions = OptionsOf(*entry);
        size_t slots = entry->positional.size();
        for (const CommandOption& o : currentOptions) slots = std::max(slots, o.slot + 1);
        line.commands.push_back({entry, Command{entry->name, std::vector<std::string>(slots)}});
        current = &line.commands.back();
        positionalTaken = 0;
        if (entry->rest != Rest::None) current->command.operands.resize(entry->positional.size());
    }
    finish();
    return line;
}

}  // namespace

namespace {

// Each command's usage and what it does, from the command table.
std::string CommandsHelp() {
    constexpr size_t kColumn = 27;
    std::string text;
    for (const CommandEntry& entry : kCommands) {
        const std::string usage =
            Unglue(Wrap(UsageOf(entry, kGlue), 88, 4 + std::strlen(entry.name), 2));
        std::string summary = entry.summary;
        std::vector<std::string> lines;
        for (size_t from = 0;;) {
            const size_t nl = summary.find('\n', from);
            lines.push_back(summary.substr(from, nl == std::string::npos ? nl : nl - from));
            if (nl == std::string::npos) break;
            from = nl + 1;
        }
        size_t first = 0;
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

}  // namespace

std::string HelpText() {
    return R"(Usage: vqm7740ctl [OPTIONS] COMMAND... 

Programs and checks a VQM7740 from scripts, with the address map, configuration files
and link rules of the configuration tool. Several commands run in order in one session.

Options of the whole run, anywhere on the line, also among a command's own options and in
any order (--option VALUE or --option=VALUE; "--" ends the options):
  --link LINK      the adapter: i2c:/dev/i2c-N, auto (the first USB-backed i2c-dev
                   bus), sim (the simulated device; sim:fail-at=K fails transfer K and
                   every later one), none. Default: $VQM7740_LINK, else auto. Without
                   an adapter the run fails: the simulated device is used only when asked.
  --address ADDR   the chip's 7-bit I2C address, 0x03..0x77, as 0x1c or 28
                   (default: $VQM7740_ADDRESS, else 0x1b, that is 0x36 with the
                   read/write bit): for a chip strapped to another address
  --dir DIR        where VQM7740.addr and VQM7740Init.cfg are (default: the current
                   directory if it holds VQM7740.addr, else $VQM7740_HOME or ~/VQM7740,
                   else the installed data directory)
  --trace          print every transfer on standard error
  --json           one JSON object per result line on standard output
  --no-mute        load without muting all channels around the records
  --force          let save, dump, export and the eq commands replace an existing file
  -h, --help       this text
  -V, --version    the version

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

std::vector<CommandNames> Commands() {
    std::vector<CommandNames> list;
    for (const CommandEntry& entry : kCommands) {
        CommandNames c{entry.name, {}};
        for (const CommandOption& o : OptionsOf(entry)) c.options.push_back(o.name);
        list.push_back(c);
    }
    return list;
}

std::vector<std::string> DefaultDataDirectories() {
    std::vector<std::string> dirs{"."};
    const char* home = std::getenv("VQM7740_HOME");
    const char* user = std::getenv("HOME");
    if (home && *home)
        dirs.push_back(home);
    else if (user && *user)
        dirs.push_back((std::filesystem::path(user) / "VQM7740").string());
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) dirs.push_back((self.parent_path().parent_path() / "share/vqm7740/data").string());
    return dirs;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const Environment& env) {
    Options options;
    ParsedLine line;
    try {
        line = Parse(args, options);
    } catch (const UsageError& e) {
        err << "vqm7740ctl: " << e.message << "\n" << "Try vqm7740ctl --help\n";
        return kExitUsage;
    }
    if (line.help) {
        out << (line.helpFor ? CommandHelp(*line.helpFor) : HelpText());
        return kExitOk;
    }
    if (line.version) {
        out << kVersion << "\n";
        return kExitOk;
    }
    const std::vector<ParsedCommand>& commands = line.commands;
    if (commands.empty()) {
        err << HelpText();
        return kExitUsage;
    }
    // A link setting nobody understands is a mistake in the script: stop before any
    // transfer rather than guess an adapter.
    const std::string setting = options.linkGiven ? options.link : env.linkSetting;
    const vqm::LinkChoice choice = vqm::ParseLinkSetting(setting);
    if (choice.kind == vqm::LinkChoice::Kind::Invalid) {
        err << "vqm7740ctl: " << (options.linkGiven ? "--link " : "VQM7740_LINK ") << choice.error
            << "\n";
        return kExitUsage;
    }
    // So is an address that no device can have.
    const std::string addressText = options.addressGiven ? options.address : env.addressSetting;
    if (!addressText.empty()) {
        std::string error;
        if (!vqm::ParseDeviceAddress(addressText, options.address7, error)) {
            err << "vqm7740ctl: " << (options.addressGiven ? "--address " : "VQM7740_ADDRESS: ")
                << error << "\n";
            return kExitUsage;
        }
    }
    if (options.dir.empty()) {
        options.dir = ".";
        for (const std::string& dir : env.dataDirectories) {
            std::error_code ec;
            if (std::filesystem::is_regular_file(std::filesystem::path(dir) / kAddressMapFile, ec)) {
                options.dir = dir;
                break;
            }
        }
    }
    Session session(options, env, out, err);
    try {
        // What can be found wrong without a transfer is found before the first one.
        for (const ParsedCommand& c : commands) session.Precheck(c.command);
        for (const ParsedCommand& c : commands) {
            session.Begin(c.command.name);
            (session.*(c.entry->run))(c.command);
        }
        session.CheckOutput();
    } catch (const UsageError& e) {
        err << "vqm7740ctl: " << e.message << "\n";
        if (session.WritesSent() == 0) return kExitUsage;
        // Exit status 2 promises an unchanged chip; this run has written to it already.
        err << "vqm7740ctl: the chip was changed before this: " << session.WritesSent()
            << " register write(s) by the commands before\n";
        return kExitDevice;
    } catch (const DeviceError& e) {
        err << "vqm7740ctl: " << e.message << "\n";
        return kExitDevice;
    } catch (const OutputError& e) {
        err << "vqm7740ctl: " << e.message << "\n";
        return kExitDevice;
    }
    return session.differences ? kExitDifferent : kExitOk;
}

}  // namespace vqmctl
