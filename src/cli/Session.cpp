#include "Session.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "CtlErrors.h"
#include "DataDirectory.h"
#include "OperandText.h"
#include "TracingTransport.h"
#include "link/SimulatedDevice.h"
#include "link/TransportFactory.h"
#include "ops/FirmwareExport.h"
#include "regimage/ConfigFileReader.h"
#include "regimage/SafeFileWriter.h"

namespace vqmctl {

vqm::TConfigDataUnit& Session::Image() {
    if (!image_) {
        image_ = std::make_unique<vqm::TConfigDataUnit>(nullptr);
        std::string map = (std::filesystem::path(options_.dir) / kAddressMapFile).string();
        const vqm::Result<std::string> content = vqm::ReadTextFile(map);
        if (!content) {
            std::string searched;
            for (const std::string& dir : env_.dataDirectories)
                searched += (searched.empty() ? "" : ", ") + dir;
            throw UsageError{"cannot read the address map " + content.message() +
                             (searched.empty() ? std::string()
                                               : " (looked in " + searched + "; use --dir DIR)")};
        }
        image_->LoadAddressMapText(content.value());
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
        vqm::Result<std::string> read = vqm::ReadTextFile(file);
        if (!read) throw UsageError{"cannot read " + read.message()};
        content = std::move(read).value();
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

namespace {

// What failed to reach standard output, and why, from the errno of the failed write.
[[noreturn]] void LostOutput(int error, const std::string& what) {
    throw OutputError{"cannot write to standard output" +
                      (error ? ": " + std::string(std::strerror(error)) : std::string()) + "; " +
                      what + " is lost or cut short"};
}

}  // namespace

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
    const vqm::Status written = vqm::SafeFileWriter::Write(file, content);
    if (!written) throw UsageError{"cannot write " + written.message()};
}

int Session::RegisterAt(const std::string& text) {
    const int sub = ParseSubaddress(text);
    if (Image().GetRegisterSize(sub) == 0) throw UsageError{"no register at " + SubText(sub)};
    return sub;
}

void Session::PrecheckRead(const Command& c) { RegisterAt(c.operands[0]); }

void Session::PrecheckWrite(const Command& c) {
    const int sub = RegisterAt(c.operands[0]);
    const uint32_t size = Image().GetRegisterSize(sub);
    if (c.operands.size() - 1 != size)
        throw UsageError{"register " + SubText(sub) + " has " + std::to_string(size) + " bytes, " +
                         std::to_string(c.operands.size() - 1) + " given"};
}

void Session::PrecheckDump(const Command& c) {
    ParseSubaddress(c.operands[0]);
    ParseSubaddress(c.operands[1]);
    CheckTarget(c.operands[2]);
}

void Session::PrecheckSave(const Command& c) { CheckTarget(c.operands[0]); }

void Session::PrecheckExport(const Command& c) {
    if (!c.operands[2].empty()) CheckTarget(c.operands[2]);
}

void Session::PrecheckEqOutput(const Command& c) { CheckTarget(c.operands[2]); }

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

void Session::Report(const std::string& text, const Json& json) {
    if (options_.json) {
        Print(JsonLine(json) + "\n");
    } else if (!text.empty()) {
        Print(text + "\n");
    }
}
}  // namespace vqmctl
