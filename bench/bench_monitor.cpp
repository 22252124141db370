// What the I2C monitor costs: per transfer, the link's write and read over an adapter that
// does nothing, bare, recorded into the 100,000-entry ring (monitor window closed), and
// recorded with the monitor's table shown taking the new rows in batches of 256 (window
// open); the recording cost is the difference to the bare case. Per tick of the window's
// timer (at most ten a second): a batch of 256 new rows taken in, the table scrolled to
// its end and repainted, with the ring full. Argument: data bytes per transfer. Run with
// QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <array>
#include <memory>
#include <vector>

#include "link/I2cLink.h"
#include "link/MonitoringTransport.h"
#include "link/TransferRing.h"
#include "windows/TransferTableModel.h"

using namespace vqm::gui;

namespace {

constexpr uint8_t kDevice = 0x36;
constexpr int kBatch = 256;

// An adapter that answers at once, so what is measured is the program's own work.
class NullAdapter : public vqm::IPMBusTransport {
public:
    vqm::HResult GetConnectionState(int32_t& state) override {
        state = vqm::kStateConnected;
        return vqm::kOk;
    }
    vqm::HResult ResetPulse(std::string&) override { return vqm::kOk; }
    vqm::HResult I2CWrite(uint8_t, uint8_t, int32_t, const std::vector<uint8_t>&,
                          int32_t& status) override {
        status = 0;
        return vqm::kOk;
    }
    vqm::HResult I2CRead(uint8_t, uint8_t, int32_t, std::vector<uint8_t>&,
                         int32_t& status) override {
        status = 0;
        return vqm::kOk;
    }
    std::string Description() const override { return "null"; }
};

enum class Monitor { None, Closed, Open };

struct Rig {
    explicit Rig(Monitor monitor) {
        std::unique_ptr<vqm::IPMBusTransport> adapter = std::make_unique<NullAdapter>();
        if (monitor != Monitor::None)
            adapter = std::make_unique<vqm::MonitoringTransport>(std::move(adapter), ring);
        link = std::make_unique<vqm::I2cLink>(std::move(adapter), nullptr);
        link->CheckConnection();
        if (monitor == Monitor::Open) {
            for (int sub = 0; sub < 256; ++sub) names[static_cast<size_t>(sub)] = "Register name";
            model = std::make_unique<TransferTableModel>(ring, names);
            view = std::make_unique<QTableView>();
            view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
            view->verticalHeader()->setDefaultSectionSize(20);
            view->setModel(model.get());
            view->resize(1180, 460);
            view->show();
            QApplication::processEvents();
        }
    }

    // The rows the open window takes in; painting waits for the timer's tick.
    void TakeRows() {
        if (model) model->Flush();
    }

    // A tick of the window's timer: new rows in, the end of the table shown and painted.
    void Tick() {
        model->Flush();
        view->scrollToBottom();
        view->viewport()->repaint();
    }

    vqm::TransferRing ring;
    std::unique_ptr<vqm::I2cLink> link;
    std::array<QString, 256> names;
    std::unique_ptr<TransferTableModel> model;
    std::unique_ptr<QTableView> view;
};

void Write(benchmark::State& state, Monitor monitor) {
    Rig rig(monitor);
    const std::vector<uint8_t> bytes(static_cast<size_t>(state.range(0)), 0x5A);
    int n = 0;
    for (auto _ : state) {
        rig.link->I2CWrite(kDevice, 0x51, static_cast<int>(bytes.size()), bytes.data());
        if (++n % kBatch == 0) rig.TakeRows();
    }
}

void Read(benchmark::State& state, Monitor monitor) {
    Rig rig(monitor);
    std::vector<uint8_t> bytes(static_cast<size_t>(state.range(0)));
    int n = 0;
    for (auto _ : state) {
        rig.link->I2CRead(kDevice, 0x51, static_cast<int>(bytes.size()), bytes.data());
        benchmark::DoNotOptimize(bytes.data());
        if (++n % kBatch == 0) rig.TakeRows();
    }
}

void MonitorTick(benchmark::State& state) {
    Rig rig(Monitor::Open);
    const std::vector<uint8_t> bytes(20, 0x5A);
    auto batch = [&] {
        for (int i = 0; i < kBatch; ++i)
            rig.link->I2CWrite(kDevice, 0x51, static_cast<int>(bytes.size()), bytes.data());
    };
    while (rig.ring.Size() < rig.ring.Capacity()) batch();
    rig.Tick();
    for (auto _ : state) {
        state.PauseTiming();
        batch();
        state.ResumeTiming();
        rig.Tick();
    }
}
BENCHMARK(MonitorTick)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(4)->Arg(20)->ArgName("bytes")->Unit(benchmark::kNanosecond);
    b->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK_CAPTURE(Write, bare, Monitor::None)->Apply(Sizes);
BENCHMARK_CAPTURE(Write, recorded_window_closed, Monitor::Closed)->Apply(Sizes);
BENCHMARK_CAPTURE(Write, recorded_window_open, Monitor::Open)->Apply(Sizes);
BENCHMARK_CAPTURE(Read, bare, Monitor::None)->Apply(Sizes);
BENCHMARK_CAPTURE(Read, recorded_window_closed, Monitor::Closed)->Apply(Sizes);
BENCHMARK_CAPTURE(Read, recorded_window_open, Monitor::Open)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
