// The System window following one change of the register image, as the user waits for it
// after moving a control anywhere in the program: a two-way loudspeaker on input A (S the
// woofer through DAP Ch1, T the tweeter through DAP Ch2, a Linkwitz-Riley crossover at
// 2 kHz), each way with a measured driver of 576 points (1/48 octave from 10 Hz, magnitude
// and phase), a biquad of Ch1 changed, the model read from the image again, every curve of
// the view computed and the chart painted offscreen at the window's size. Arguments: rate
// in Hz, the view (0 magnitude, 2 unwrapped phase, 4 group delay, 5 impulse response: the
// model evaluated again on the time grid and one inverse FFT per curve). The program is built whole
// on the simulated device, as it runs. Run with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "app/Application.h"
#include "app/Mainunit.h"
#include "app/Seams.h"
#include "app/Style.h"
#include "blocks/Dataclocksunit.h"
#include "blocks/Equnit.h"
#include "blocks/Mixersunit.h"
#include "charts/SystemChart.h"
#include "coeff/FilterDesign.h"
#include "coeff/Measurement.h"
#include "link/TransportFactory.h"
#include "regimage/Configdataunit.h"
#include "windows/SystemForm.h"
#include "windows/SystemFormUi.h"

using namespace vqm::gui;

namespace {

class NoDialogs : public IDialogs {
  public:
    bool ExecuteOpen(QWidget*, FileDialogState&) override { return false; }
    bool ExecuteSave(QWidget*, FileDialogState&) override { return false; }
    int Exec(QDialog&) override { return QDialog::Rejected; }
    void Beep() override {}
};

class NoLauncher : public ILauncher {
  public:
    int RunAndWait(QWidget*, const QString&, const QString&) override { return 1; }
};

// The program on the simulated device, started in a scratch copy of the data directory.
struct Program {
    QTemporaryDir dir;
    NoDialogs dialogs;
    NoLauncher launcher;
    std::unique_ptr<Application> app;

    Program() {
        const QDir data(QStringLiteral(VQM_DATA_DIR));
        for (const QString& name : data.entryList(QDir::Files))
            QFile::copy(data.filePath(name), QDir(dir.path()).filePath(name));
        AppContext context;
        context.startDirectory = dir.path().toStdString();
        context.dialogs = &dialogs;
        context.launcher = &launcher;
        context.createTransport = [d = context.startDirectory](std::string& note) {
            return vqm::CreateTransport("sim", d, note);
        };
        app = std::make_unique<Application>(context);
    }
    TMainForm& Main() { return app->MainForm(); }
};

void Send(vqm::TConfigDataUnit& image, int sub, const std::vector<uint8_t>& bytes) {
    image.SetRegister(sub, bytes);
    image.SendRegister(sub);
}

std::vector<uint8_t> ChannelBytes(const vqm::ChannelDesign& d, double fs, int q) {
    const vqm::ChannelResult r = vqm::DesignChannel(d, fs);
    const auto& b = r.rows[static_cast<std::size_t>(q)].bytes;
    return {b.begin(), b.end()};
}

vqm::ChannelDesign Crossover(vqm::FilterType type, double hz) {
    vqm::ChannelDesign d;
    d.rows[0].type = type;
    d.rows[0].frequencyHz = hz;
    d.rows[2].type = vqm::FilterType::Peak;  // the row the benchmark moves
    d.rows[2].frequencyHz = 300.0;
    d.rows[2].gainDb = -3.0;
    d.rows[2].q = 1.5;
    vqm::NormaliseRows(d);
    return d;
}

// A driver: its sections' response at 1/48 octave from 10 Hz to 40 kHz, as .frd text.
std::string DriverText(const std::vector<vqm::FilterParams>& parts, double level) {
    std::vector<vqm::BiquadCoefficients> sections;
    for (const vqm::FilterParams& p : parts) {
        std::vector<vqm::BiquadCoefficients> one;
        std::string error;
        if (vqm::DesignFilter(p, 192000.0, one, error))
            sections.insert(sections.end(), one.begin(), one.end());
    }
    const std::vector<double> hz = vqm::LogFrequencies(10.0, 40000.0, 48);
    std::vector<std::complex<double>> h;
    vqm::ResponseGrid(hz, 192000.0).CascadeComplex(sections, h);
    std::string text;
    for (std::size_t i = 0; i < h.size(); ++i)
        text += std::to_string(hz[i]) + " " +
                std::to_string(level + 20.0 * std::log10(std::abs(h[i]))) + " " +
                std::to_string(std::arg(h[i]) * 180.0 / M_PI) + "\n";
    return text;
}

vqm::FilterParams Part(vqm::FilterType type, double f, double q) {
    vqm::FilterParams p;
    p.type = type;
    p.frequencyHz = f;
    p.q = q;
    return p;
}

void BM_SystemFollowsAChange(benchmark::State& state) {
    Program program;
    TMainForm& main = program.Main();
    main.show();
    QApplication::processEvents();
    if (state.range(0) == 192000) {
        const uint8_t clock = main.Image().GetRegister(0x00)[0];
        main.DataClocks().SetClockCodes(7, (clock & vqm::kMclkRatioMask) >> vqm::kMclkRatioShift);
    }
    const double fs = main.DataClocks().GetSampleRateHz();
    vqm::TConfigDataUnit& image = main.Image();
    std::vector<uint8_t> mixer(32, 0);
    mixer[1] = 0x80;  // Ch2 takes input A at unity
    Send(image, vqm::TMixers::InputMixerSubaddress(2), mixer);
    const vqm::ChannelDesign low = Crossover(vqm::FilterType::LinkwitzRileyLowPass, 2000.0);
    const vqm::ChannelDesign high = Crossover(vqm::FilterType::LinkwitzRileyHighPass, 2000.0);
    for (int q = 0; q < vqm::kDesignBiquads; ++q) {
        Send(image, vqm::TEQ::BiquadSubaddress(0, q), ChannelBytes(low, fs, q));
        Send(image, vqm::TEQ::BiquadSubaddress(1, q), ChannelBytes(high, fs, q));
    }

    SystemForm form(main);
    form.show();
    form.SetInput(1);
    form.SetWays({0, 1});
    form.SetView(static_cast<SystemForm::View>(state.range(1)));
    form.LoadMeasurementText(0,
                             DriverText({Part(vqm::FilterType::HighPass, 45, 0.9),
                                         Part(vqm::FilterType::LowPass, 3500, 0.8)},
                                        87.0),
                             "woofer.frd");
    form.LoadMeasurementText(1, DriverText({Part(vqm::FilterType::HighPass, 800, 1.1)}, 88.0),
                             "tweeter.frd");
    QApplication::processEvents();
    SystemChart* chart = form.findChild<SystemChart*>("SystemChart");
    QImage picture(chart->size(), QImage::Format_ARGB32_Premultiplied);

    // Two states of Ch1's third biquad, one after the other: every change is a new model.
    const int sub = vqm::TEQ::BiquadSubaddress(0, 2);
    vqm::ChannelDesign moved = low;
    moved.rows[2].frequencyHz = 320.0;
    const std::vector<uint8_t> states[2] = {ChannelBytes(low, fs, 2), ChannelBytes(moved, fs, 2)};
    int which = 0;
    for (auto _ : state) {
        which ^= 1;
        image.SetRegister(sub, states[which]);
        form.Recompute();
        QPainter painter(&picture);
        chart->render(&painter);
        benchmark::DoNotOptimize(picture.constBits());
    }
    state.counters["points"] = static_cast<double>(form.Frequencies().size());
}
BENCHMARK(BM_SystemFollowsAChange)
    ->ArgsProduct({{48000, 192000},
                   {static_cast<int>(SystemForm::View::Magnitude),
                    static_cast<int>(SystemForm::View::UnwrappedPhase),
                    static_cast<int>(SystemForm::View::GroupDelay),
                    static_cast<int>(SystemForm::View::Impulse)}})
    ->ArgNames({"fs", "view"})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    ConfigureApplication(qapp);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
