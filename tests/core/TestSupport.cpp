#include "TestSupport.h"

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
    if (loadDefaults) image->LoadConfigFile(defaultsFile);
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

}  // namespace vqmtest
