#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Ctl.h"
#include "Json.h"
#include "RunOptions.h"
#include "coeff/ResponseEngine.h"
#include "link/I2cLink.h"
#include "link/LinkObserver.h"
#include "regimage/Configdataunit.h"

namespace vqmctl {

// One command of the line as parsed: its name and its operands (positional ones first,
// then one place per option of the command).
struct Command {
    std::string name;
    std::vector<std::string> operands;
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

// The state of one run: the address map, the link (opened by the first command that needs
// the chip), standard input read once and the writes sent. Each Cmd method runs one
// command; the command table names them.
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
    void CmdCrossover(const Command& c);
    void CmdRender(const Command& c);
    void CmdAlign(const Command& c);

    // The checks a command allows before the run's first transfer: its subaddresses, its
    // register sizes and the files it will write. The command table names each command's.
    void PrecheckRead(const Command& c);
    void PrecheckWrite(const Command& c);
    void PrecheckDump(const Command& c);
    void PrecheckSave(const Command& c);
    void PrecheckExport(const Command& c);
    void PrecheckEqOutput(const Command& c);  // eq-import and eq-fit: the --out file
    void PrecheckCrossover(const Command& c);  // its --out file
    void PrecheckRender(const Command& c);
    void PrecheckAlign(const Command& c);     // its --out file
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
    // The subaddress of a register the address map holds.
    int RegisterAt(const std::string& text);
    [[noreturn]] void DeviceFailure(int sub, const std::string& more = std::string());
    void CheckDevice(int sub);
    std::string ReadFileOrFail(const std::string& file);
    void CheckTarget(const std::string& file);
    void WriteOutput(const std::string& file, const std::string& content, const std::string& what);
    void Print(const std::string& text);
    std::vector<uint8_t> ReadRegister(int sub);
    void ReadAll(const std::vector<int>& subs, const std::string& file);
    void SendRegister(int sub);
    RegisterMap FileRegisters(const std::string& file, bool channel = false, int base = 0);
    void Report(const std::string& text, const Json& json);
    std::string RegisterName(int sub);
    void Load(const Command& c, bool channel);
    void Verify(const Command& c, bool channel);
    void CheckPlacement(const Command& c, const std::string& content, int base);
    // The signal path's commands (CtlSystem.cpp): the register image of a configuration
    // file or of the chip read back, on an image with no link, and its rate; a measured
    // driver read from its file.
    std::unique_ptr<vqm::TConfigDataUnit> ModelOf(const std::string& source,
                                                  const std::string& fsText, double& fs);
    vqm::FrequencyResponse MeasuredDriver(char output, const std::string& file);
    void ResponsePaths(const Command& c);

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

}  // namespace vqmctl
