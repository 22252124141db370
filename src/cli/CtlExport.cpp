#include "CtlExport.h"

#include <filesystem>

#include "ops/FirmwareExport.h"
#include "regimage/ConfigFileReader.h"
#include "regimage/Configdataunit.h"

namespace vqmctl {

namespace {

constexpr const char* kLive = "live";
constexpr const char* kFormats = "c, i2ctransfer, json";

}  // namespace

const std::vector<CommandOption>& ExportOptions() {
    static const std::vector<CommandOption> options = {
        {"--format", "c|i2ctransfer|json", 1, "the form of the writes", true},
        {"--output", "OUT", 2,
         "the file to write (replaced only with --force); default: standard output", false, "-o"},
    };
    return options;
}

std::string CheckExportOperands(const std::vector<std::string>& operands) {
    vqm::ExportFormat format;
    if (!vqm::ParseExportFormat(operands[1], format))
        return "export: unknown format " + operands[1] + " (" + kFormats + ")";
    return std::string();
}

void RunExport(const std::vector<std::string>& operands, ExportSession& session) {
    vqm::ExportFormat format = vqm::ExportFormat::Json;
    vqm::ParseExportFormat(operands[1], format);
    const std::string& source = operands[0];
    const std::string& output = operands[2];
    std::error_code ec;
    if (!output.empty() && !session.force && std::filesystem::exists(output, ec))
        session.fail(output + " exists; use --force to replace it");

    vqm::WriteSequence writes;
    if (source == kLive) {
        session.readDevice();
        writes = vqm::ConfigurationWrites(session.image, "the chip's registers, read back");
    } else {
        const vqm::Result<std::string> content = vqm::ReadTextFile(source);
        if (!content) session.fail("cannot read " + content.message());
        writes = vqm::ConfigFileWrites(session.image, content.value(),
                                       std::filesystem::path(source).filename().string());
    }
    if (output.empty()) {
        session.out << vqm::RenderWrites(writes, format);
    } else if (const vqm::Status written = vqm::WriteExportFile(output, writes, format); !written) {
        session.fail("cannot write " + written.message());
    }
}

const char* ExportSummary() {
    return "the writes that load a configuration file (or the chip's\n"
           "registers read back) for firmware: a C header, an\n"
           "i2ctransfer script taking the bus number, or JSON; all\n"
           "between a mute and an unmute of all channels";
}

}  // namespace vqmctl
