#include "TestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "link/I2cLink.h"
#include "link/SimulatedDevice.h"
#include "regimage/Configdataunit.h"
#include "regimage/DeviceDefaults.h"

namespace vqmtest {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vqmtest-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

std::vector<uint8_t> Bytes(const std::string& hex) {
    std::vector<uint8_t> out;
    std::istringstream in(hex);
    std::string tok;
    while (in >> tok) out.push_back(static_cast<uint8_t>(std::stoul(tok, nullptr, 16)));
    return out;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string s;
    char buf[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02x", bytes[i]);
        if (i) s += ' ';
        s += buf;
    }
    return s;
}

DeviceRig::DeviceRig(const std::string& mapText, bool loadDefaults) {
    const std::string mapFile = std::string(VQM_DATA_DIR) + "/VQM7740.addr";
    const std::string defaultsFile = std::string(VQM_DATA_DIR) + "/VQM7740Init.cfg";
    auto dev = std::make_unique<vqm::SimulatedDevice>(vqm::LoadDeviceDefaults(mapFile, defaultsFile));
    device = dev.get();
    link = std::make_unique<vqm::I2cLink>(std::move(dev), nullptr);
    link->SetObserver(&observer);
    link->OpenLink();
    image = std::make_unique<vqm::TConfigDataUnit>(link.get());
    if (mapText.empty()) {
        if (!image->LoadAddressMap(mapFile)) throw std::runtime_error("cannot read " + mapFile);
    } else {
        image->LoadAddressMapText(mapText);
    }
    if (loadDefaults && !image->LoadConfigFile(defaultsFile))
        throw std::runtime_error("cannot read " + defaultsFile);
    device->ClearTrace();
}

DeviceRig::~DeviceRig() {
    if (link) link->SetObserver(nullptr);
}

std::vector<std::string> DeviceRig::Writes() const {
    std::vector<std::string> out;
    for (const vqm::TraceEntry& e : device->Trace())
        if (e.op == vqm::TraceEntry::Op::Write) out.push_back(Hex({e.subaddress}) + ":" + Hex(e.bytes));
    return out;
}

std::string DeviceRig::Stored(int sub) const {
    vqm::RegisterBytes r = image->GetRegister(sub);
    return Hex(std::vector<uint8_t>(r.begin(), r.begin() + image->GetRegisterSize(sub)));
}

namespace {

ProgramRun Launch(const std::vector<std::string>& words,
                  const std::map<std::string, std::string>& env, const std::string& cwd,
                  const std::string& input, int timeoutSeconds, const std::string& outputPath) {
    TempDir io;
    const std::string in = io.File("in"), err = io.File("err");
    const std::string out = outputPath.empty() ? io.File("out") : outputPath;
    WriteFile(in, input);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fdIn = ::open(in.c_str(), O_RDONLY);
        const int fdOut = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int fdErr = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fdIn, 0);
        ::dup2(fdOut, 1);
        ::dup2(fdErr, 2);
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        std::vector<std::string> argWords = words;
        std::vector<char*> argv;
        for (std::string& w : argWords) argv.push_back(w.data());
        argv.push_back(nullptr);
        std::vector<std::string> envWords;
        for (const auto& [k, v] : env) envWords.push_back(k + "=" + v);
        std::vector<char*> envp;
        for (std::string& w : envWords) envp.push_back(w.data());
        envp.push_back(nullptr);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ProgramRun r;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            r.code = -2;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (r.code != -2) r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (outputPath.empty()) r.out = ReadFile(out);
    r.err = ReadFile(err);
    return r;
}

}  // namespace

ProgramRun RunProgram(const std::vector<std::string>& words,
                      const std::map<std::string, std::string>& env, const std::string& cwd,
                      const std::string& input, int timeoutSeconds) {
    return Launch(words, env, cwd, input, timeoutSeconds, std::string());
}

ProgramRun RunProgramTo(const std::string& outputPath, const std::vector<std::string>& words,
                        const std::map<std::string, std::string>& env, const std::string& cwd,
                        int timeoutSeconds) {
    return Launch(words, env, cwd, std::string(), timeoutSeconds, outputPath);
}

}  // namespace vqmtest
