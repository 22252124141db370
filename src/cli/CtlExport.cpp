#include "CtlExport.h"

#include <filesystem>

#include "regimage/ConfigFileReader.h"
#include "regimage/Configdataunit.h"
#include "regimage/FirmwareExport.h"

namespace vqmctl {

namespace {

constexpr const char* kLive = "live";
constexpr const char* kFormats = "c, i2ctransfer, json";

}  // namespace

std::vector<std::string> ParseExportOperands(const std::vector<std::string>& args, size_t& i,
                                             const UsageFailure& fail) {
    std::vector<std::string> operands(3);
    auto value = [&](const char* option) -> std::string {
        if (i >= args.size()) fail(std::string("missing value of ") + option);
        return args[i++];
    };
    for (;;) {
        if (i >= args.size()) fail("missing source of export (a file or live)");
        const std::string word = args[i++];
        if (word == "--format") {
            operands[0] = value("--format");
        } else if (word == "--output" || word == "-o") {
            operands[1] = value("--output");
        } else {
            operands[2] = word;
            break;
        }
    }
    vqm::ExportFormat format;
    if (operands[0].empty()) fail(std::string("export needs --format (") + kFormats + ")");
    if (!vqm::ParseExportFormat(operands[0], format))
        fail("export: unknown format " + operands[0] + " (" + kFormats + ")");
    return operands;
}

void RunExport(const std::vector<std::string>& operands, ExportSession& session) {
    vqm::ExportFormat format = vqm::ExportFormat::Json;
    vqm::ParseExportFormat(operands[0], format);
    const std::string& output = operands[1];
    const std::string& source = operands[2];
    if (!output.empty() && !session.force && std::filesystem::exists(output))
        session.fail(output + " exists; use --force to replace it");

    vqm::WriteSequence writes;
    if (source == kLive) {
        session.readDevice();
        writes = vqm::ConfigurationWrites(session.image, "the chip's registers, read back");
    } else {
        std::string content;
        if (!vqm::ReadTextFile(source, content)) session.fail("cannot read " + source);
        writes = vqm::ConfigFileWrites(session.image, content,
                                       std::filesystem::path(source).filename().string());
    }
    if (output.empty()) {
        session.out << vqm::RenderWrites(writes, format);
    } else if (!vqm::WriteExportFile(output, writes, format)) {
        session.fail("cannot write " + output);
    }
}

const char* ExportHelpText() {
    return R"(  export --format c|i2ctransfer|json [--output OUT] FILE|live
                           the writes that load a configuration file (or the chip's
                           registers read back) for firmware: a C header, an
                           i2ctransfer script taking the bus number, or JSON; all
                           between a mute and an unmute of all channels
)";
}

}  // namespace vqmctl
