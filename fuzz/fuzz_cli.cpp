// vqm7740ctl's argument handling and command loop, in process: the input is one argument
// per line. The run happens in a scratch directory holding the shipped address map and
// defaults, on a simulated device. Inputs are skipped when an argument holds '/' (nothing
// outside that directory is read or written), is "response" (a whole-spectrum
// computation) or abbreviates --trace (a traced save prints 165 JSON lines): each would
// swamp every other case, and their output is tested on its own.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Ctl.h"
#include "FuzzSupport.h"
#include "link/SimulatedDevice.h"
#include "regimage/DeviceDefaults.h"

namespace {

constexpr size_t kMaxArguments = 24;

const vqm::DeviceRegisters& ResetValues() {
    static const vqm::DeviceRegisters registers = [] {
        namespace fs = std::filesystem;
        const fs::path dir = vqmfuzz::ScratchDirectory();
        for (const char* name : {"VQM7740.addr", "VQM7740Init.cfg"})
            fs::copy_file(fs::path(VQM_DATA_DIR) / name, dir / name,
                          fs::copy_options::overwrite_existing);
        return vqm::LoadDeviceDefaults((dir / "VQM7740.addr").string(),
                                       (dir / "VQM7740Init.cfg").string());
    }();
    return registers;
}

// Whatever a run wrote goes, so that every input starts from the same directory.
void RemoveWrittenFiles() {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> extra;
    for (const auto& e : fs::directory_iterator(".", ec)) {
        const std::string name = e.path().filename().string();
        if (name != "VQM7740.addr" && name != "VQM7740Init.cfg") extra.push_back(e.path());
    }
    for (const fs::path& p : extra) fs::remove_all(p, ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const vqm::DeviceRegisters& resetValues = ResetValues();
    std::vector<std::string> args;
    std::string current;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            args.push_back(current);
            current.clear();
            if (args.size() > kMaxArguments) return -1;
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    for (const std::string& a : args)
        if (a.find('/') != std::string::npos || a == "response" || a.rfind("--t", 0) == 0)
            return -1;

    vqmctl::Environment env;
    env.createTransport = [&resetValues](const std::string& link, const std::string&)
        -> std::unique_ptr<vqm::IPMBusTransport> {
        if (link == "none") return nullptr;
        return std::make_unique<vqm::SimulatedDevice>(resetValues);
    };
    std::istringstream in("X0e 05\r\nXd9 00 00 00 48\r\n");
    env.in = &in;
    std::ostringstream out, err;
    // The run sees the scratch directory as its working directory; libFuzzer's own paths
    // (corpus, artifacts) may be relative to the one it was started in.
    static const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(vqmfuzz::ScratchDirectory());
    const int code = vqmctl::Run(args, out, err, env);
    RemoveWrittenFiles();
    std::filesystem::current_path(home);
    if (code < 0 || code > 3) __builtin_trap();
    if (code != 0 && err.str().empty() && code != vqmctl::kExitDifferent) __builtin_trap();
    return 0;
}
