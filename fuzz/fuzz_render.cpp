// vqm7740ctl render on a WAV file of any bytes, in process: the file is written to a
// scratch directory holding the shipped address map and defaults, rendered through the
// defaults into an output file there, and the output removed. A file cut short, a chunk
// walk that runs past the end, a header libsndfile reads oddly or a render that does not
// end stops the run; so does an exit status other than success or a usage error, and a
// refusal without a message.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Ctl.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    static const fs::path dir = [] {
        const fs::path d = vqmfuzz::ScratchDirectory();
        for (const char* name : {"VQM7740.addr", "VQM7740Init.cfg"})
            fs::copy_file(fs::path(VQM_DATA_DIR) / name, d / name,
                          fs::copy_options::overwrite_existing);
        return d;
    }();
    const std::string in = (dir / "in.wav").string();
    const std::string out = (dir / "out.wav").string();
    {
        std::ofstream file(in, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    vqmctl::Environment env;  // no device: a configuration file needs none
    std::ostringstream o, e;
    const int code = vqmctl::Run({"--dir", dir.string(), "--force", "render",
                                  (dir / "VQM7740Init.cfg").string(), in, out},
                                 o, e, env);
    std::error_code ec;
    const bool written = fs::exists(out, ec);
    fs::remove(out, ec);
    if (code != 0 && code != 2) __builtin_trap();
    if (code == 2 && (e.str().empty() || written)) __builtin_trap();
    if (code == 0 && !written) __builtin_trap();
    return 0;
}
