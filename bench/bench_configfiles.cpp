// Whole-configuration work on the simulated device: loading the shipped defaults (store
// and send every record), reading every register back, and writing a state file.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "link/I2cLink.h"
#include "link/SimulatedDevice.h"
#include "regimage/ConfigFileReader.h"
#include "regimage/Configdataunit.h"
#include "regimage/DeviceDefaults.h"

namespace {

const std::string kMap = std::string(VQM_DATA_DIR) + "/VQM7740.addr";
const std::string kDefaults = std::string(VQM_DATA_DIR) + "/VQM7740Init.cfg";

struct Rig {
    Rig() {
        auto device = std::make_unique<vqm::SimulatedDevice>(vqm::LoadDeviceDefaults(kMap, kDefaults));
        link = std::make_unique<vqm::I2cLink>(std::move(device), nullptr);
        link->OpenLink();
        image = std::make_unique<vqm::TConfigDataUnit>(link.get());
        const vqm::Result<std::string> read = vqm::ReadTextFile(kDefaults);
        if (!image->LoadAddressMap(kMap) || !read)
            throw std::runtime_error("the data files cannot be read");
        defaults = read.value();
    }
    std::unique_ptr<vqm::I2cLink> link;
    std::unique_ptr<vqm::TConfigDataUnit> image;
    std::string defaults;
};

void BM_LoadDefaultsFile(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) rig.image->LoadConfigText(rig.defaults);
}
BENCHMARK(BM_LoadDefaultsFile);

void BM_ReadAllRegisters(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) rig.image->ReadRegisters(0x00, 0xFF);
}
BENCHMARK(BM_ReadAllRegisters);

void BM_SavedRegistersText(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) benchmark::DoNotOptimize(rig.image->SavedRegistersText());
}
BENCHMARK(BM_SavedRegistersText);

}  // namespace
