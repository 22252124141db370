// screenshots: takes the pictures the user's guide shows, from the running program.
//
//   screenshots DATA_DIR OUTPUT_DIR
//
// Starts the whole application on the simulated device in a scratch working directory
// seeded from DATA_DIR, walks through the panels and windows the way a user would
// (clicking the buttons and menu items by their object names) and saves each window as
// OUTPUT_DIR/<name>.png. scripts/screenshots.sh runs it under Xvfb and refreshes the
// pictures in docs/guide/shots; a test runs it offscreen so that the walk keeps working.
//
// Exit status 0 when every picture was written, 1 otherwise (each failure is printed).

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QPixmap>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <clocale>
#include <cmath>
#include <complex>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "app/AppContext.h"
#include "app/Application.h"
#include "app/Mainunit.h"
#include "app/Seams.h"
#include "app/Style.h"
#include "app/Texts.h"
#include "blocks/Dataclocksunit.h"
#include "blocks/Equnit.h"
#include "blocks/Mixersunit.h"
#include "coeff/FilterDesign.h"
#include "coeff/Measurement.h"
#include "dialogs/AckErrorDialog.h"
#include "link/I2cLink.h"
#include "link/SimulatedDevice.h"
#include "link/TransportFactory.h"
#include "regimage/Configdataunit.h"
#include "widgets/UpDown.h"
#include "windows/EqFitPanel.h"
#include "windows/ParametricEqForm.h"
#include "windows/SystemDesign.h"
#include "windows/SystemForm.h"

using namespace vqm::gui;

namespace {

int failures = 0;
QString outputDir;

void Fail(const QString& what) {
    std::fprintf(stderr, "screenshots: %s\n", qPrintable(what));
    ++failures;
}

// Lets the windows lay themselves out and paint; timers of the program (sample-rate
// polling, the working window) run meanwhile.
void Settle(int milliseconds = 150) {
    QElapsedTimer timer;
    timer.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    } while (timer.elapsed() < milliseconds);
}

void Save(QWidget* window, const QString& name) {
    if (!window) {
        Fail(name + ": window not found");
        return;
    }
    Settle();
    const QPixmap picture = window->grab();
    const QString path = QDir(outputDir).filePath(name + ".png");
    if (picture.isNull() || !picture.save(path, "PNG", 9)) Fail(name + ": cannot write " + path);
    else std::printf("%s  %dx%d\n", qPrintable(path), picture.width(), picture.height());
}

// File dialogs answer from a queue; a modal window (none comes up on the walk) is declined.
class ScriptedDialogs : public IDialogs {
public:
    bool ExecuteOpen(QWidget*, FileDialogState& state) override { return Answer(state); }
    bool ExecuteSave(QWidget*, FileDialogState& state) override { return Answer(state); }
    int Exec(QDialog&) override { return QDialog::Rejected; }
    void Beep() override {}

    std::deque<QString> openAnswers;  // full paths; none left: the dialog is cancelled

private:
    bool Answer(FileDialogState& state) {
        if (openAnswers.empty()) return false;
        state.fileName = openAnswers.front();
        openAnswers.pop_front();
        return true;
    }
};

class NoLauncher : public ILauncher {
public:
    int RunAndWait(QWidget*, const QString&, const QString&) override { return 1; }
};

class Walk {
public:
    Walk(Application& app, ScriptedDialogs& dialogs, QString dir)
        : app_(app), dialogs_(dialogs), dir_(std::move(dir)) {}

    template <class T>
    T* Find(const QString& name) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == name) {
                if (auto* t = qobject_cast<T*>(top)) return t;
            }
            if (T* t = top->findChild<T*>(name)) return t;
        }
        return nullptr;
    }

    void Click(const QString& name) {
        if (auto* button = Find<QAbstractButton>(name)) {
            button->click();
        } else if (auto* action = Find<QAction>(name)) {
            action->trigger();
        } else {
            Fail("no button or menu item " + name);
        }
        Settle();
    }

    void Choose(const QString& combo, const QString& text) {
        auto* box = Find<QComboBox>(combo);
        const int index = box ? box->findText(text) : -1;
        if (index < 0) {
            Fail(combo + ": no item " + text);
            return;
        }
        box->setCurrentIndex(index);
        Settle();
    }

    void Step(const QString& name, UpDown::Button arrow, int times) {
        auto* arrows = Find<UpDown>(name);
        if (!arrows) {
            Fail("no arrows " + name);
            return;
        }
        for (int i = 0; i < times; ++i) arrows->click(arrow);
        Settle();
    }

    QString Path(const QString& name) const { return QDir(dir_).filePath(name); }

    void Run() {
        QWidget& main = app_.MainForm();
        Save(&main, "main-window");

        const struct {
            const char* button;
            const char* picture;
        } panels[] = {
            {"VolumesuiButton", "panel-volume"},
            {"TonesuiButton", "panel-tone"},
            {"LoudnesssuiButton", "panel-loudness"},
            {"DRCsuiButton", "panel-compression"},
            {"EQsuiButton", "panel-eq"},
            {"ConfigControlsuiButton", "panel-bank-select"},
            {"DataClockControlsuiButton", "panel-data-format"},
            {"MixersuiButton", "panel-mixer-input"},
            {"BassMansuiButton", "panel-bass-management"},
        };
        for (const auto& panel : panels) {
            Click(panel.button);
            if (QLatin1String(panel.picture) == QLatin1String("panel-eq")) {
                // An example curve on channel 1, drawn.
                Choose("EQFileLoadComboBox", "JAZZ48.EQ774X");
                Click("EQFileLoadsuiButton");
                Click("EQGraphsuiButton");
                // Zoom to +-10 dB, where a tonal curve shows.
                Step("MaxScaleUpDown", UpDown::Button::Down, 10);
                Step("MinScaleUpDown", UpDown::Button::Up, 110);
            }
            Save(&main, panel.picture);
        }

        // A chip configured elsewhere: its serial format code 9 is none of the list, and
        // the master volume word has bits above the step. Read back without a reset (the
        // register window's block read), both controls show the nearest setting, marked.
        if (auto* device = dynamic_cast<vqm::SimulatedDevice*>(vqm::InnermostTransport(
                app_.MainForm().Link() ? app_.MainForm().Link()->Transport() : nullptr))) {
            const std::vector<uint8_t> format = device->Register(0x0E);
            device->SetRegisterBytes(0x0E, {0x09});
            app_.MainForm().Image().ReadRegisters(0x0E, 0x0E);
            Click("DataClockControlsuiButton");
            Save(&main, "chip-mark");
            device->SetRegisterBytes(0x0E, format);
            app_.MainForm().Image().ReadRegisters(0x0E, 0x0E);
            Click("DataClockControlsuiButton");
        }

        Click("MixersuiButton");
        Click("MixerOutputsuiButton");
        Save(&main, "panel-mixer-output");
        Click("MixerInputsuiButton");
        Click("DAP3Ch5SpeedButton");
        Save(Find<QWidget>("GainForm"), "gain-window");
        if (auto* gain = Find<QWidget>("GainForm")) gain->hide();

        Click("SelectDeBugGUI");
        Save(Find<QWidget>("CommandLineForm"), "register-window");
        if (auto* w = Find<QWidget>("CommandLineForm")) w->hide();

        Click("ConfigCompare");
        dialogs_.openAnswers = {Path("VQM7740BassManOne.cfg")};
        Click("ABrowsesuiButton");
        dialogs_.openAnswers = {Path("VQM7740BassManTwo.cfg")};
        Click("BBrowsesuiButton");
        Click("CompareABsuiButton");
        Save(Find<QWidget>("ConfigCompareForm"), "compare-window");
        if (auto* w = Find<QWidget>("ConfigCompareForm")) w->hide();

        Click("SimulatedDeviceMenuItem");
        Save(Find<QWidget>("SimulatedDeviceForm"), "simulated-device-window");
        if (auto* w = Find<QWidget>("SimulatedDeviceForm")) w->hide();

        // The Parametric EQ window with a REW export imported, at 48 kHz and, with the
        // clock register showing 192 kHz, designed again for that rate with all channels.
        Click("EQsuiButton");
        Click("ParametricEqButton");
        QFile rew(Path("example-rew-filters.txt"));
        if (rew.open(QIODevice::WriteOnly)) {
            rew.write("Filter Settings file\r\nRoom EQ V5.19\r\nEqualiser: Generic\r\n"
                      "Preamp: -3.0 dB\r\n"
                      "Filter  1: ON  PK       Fc    45.0 Hz  Gain   4.0 dB  Q  1.200\r\n"
                      "Filter  2: ON  PK       Fc   180.0 Hz  Gain  -5.5 dB  Q  2.500\r\n"
                      "Filter  3: ON  LSC 12 dB Fc   300 Hz  Gain  -2.0 dB\r\n"
                      "Filter  4: ON  PK       Fc  2600.0 Hz  Gain   3.0 dB  Q  1.000\r\n"
                      "Filter  5: ON  HS       Fc  9000.0 Hz  Gain  -2.5 dB  Q  0.707\r\n"
                      "Filter  6: ON  HP       Fc    20.0 Hz\r\n");
            rew.close();
        }
        dialogs_.openAnswers = {Path("example-rew-filters.txt")};
        Click("ImportButton");
        Click("ApplyButton");
        Save(Find<QWidget>("ParametricEqForm"), "parametric-eq-window");
        if (auto* w = Find<QWidget>("ParametricEqForm")) {
            w->hide();
            const uint8_t clock = app_.MainForm().Image().GetRegister(0x00)[0];
            app_.MainForm().DataClocks().SetClockCodes(7, (clock & vqm::kMclkRatioMask) >> vqm::kMclkRatioShift);  // 192 kHz
            Click("AllChannelsCheckBox");
            w->show();
            Save(w, "parametric-eq-window-192k");
            Click("AllChannelsCheckBox");
            w->hide();
            app_.MainForm().DataClocks().SetClockCodes((clock & vqm::kSampleRateMask) >> vqm::kSampleRateShift,
                                                     (clock & vqm::kMclkRatioMask) >> vqm::kMclkRatioShift);
        }

        // Tuning from a measurement: a loudspeaker in a room (made up here: a 38 Hz roll-off,
        // a room mode at 45 Hz, a broad dip at 180 Hz, a rise at 2.6 kHz, a falling top and
        // some ripple), the filters imported above applied, a tilted target; at 48 kHz and
        // at 192 kHz.
        if (auto* w = Find<QWidget>("ParametricEqForm")) {
            w->show();
            vqm::ChannelDesign room;
            const struct {
                vqm::FilterType type;
                double f, g, q;
            } parts[] = {{vqm::FilterType::HighPass, 38, 0, 0.8},  {vqm::FilterType::Peak, 45, -4.5, 1.3},
                         {vqm::FilterType::Peak, 180, 6, 2.2},     {vqm::FilterType::LowShelf, 420, 2, 0.7},
                         {vqm::FilterType::Peak, 2600, -3.5, 1.1}, {vqm::FilterType::HighShelf, 7000, 2.5, 0.7},
                         {vqm::FilterType::LowPass, 22000, 0, 0.7}};
            for (std::size_t i = 0; i < 7; ++i) {
                room.rows[i].type = parts[i].type;
                room.rows[i].frequencyHz = parts[i].f;
                room.rows[i].gainDb = parts[i].g;
                room.rows[i].q = parts[i].q;
            }
            std::vector<vqm::BiquadCoefficients> sections;
            for (const vqm::FilterParams& p : room.rows) {
                std::vector<vqm::BiquadCoefficients> one;
                std::string error;
                if (vqm::DesignFilter(p, 192000.0, one, error)) sections.insert(sections.end(), one.begin(), one.end());
            }
            const std::vector<double> hz = vqm::LogFrequencies(10.0, 24000.0, 48);
            std::vector<double> db;
            vqm::ResponseGrid(hz, 192000.0).CascadeDb(sections, db);
            QFile file(Path("example-measurement.txt"));
            if (file.open(QIODevice::WriteOnly)) {
                file.write("* Measurement data made up for the user's guide\r\n* Freq(Hz), SPL(dB)\r\n");
                for (std::size_t i = 0; i < hz.size(); ++i) {
                    const double ripple = 1.2 * std::sin(9.0 * std::log2(hz[i])) * (hz[i] > 300 ? 0.6 : 1.0);
                    file.write(QString::asprintf("%.3f, %.2f\r\n", hz[i], 84.0 + db[i] + ripple).toLatin1());
                }
                file.close();
            }
            dialogs_.openAnswers = {Path("example-measurement.txt")};
            Click("MeasurementButton");
            Choose("TargetComboBox", "Tilt");
            if (auto* tilt = Find<QDoubleSpinBox>("TiltSpinBox")) tilt->setValue(-0.3);
            Save(w, "parametric-eq-tuning");
            w->hide();
            const uint8_t clock = app_.MainForm().Image().GetRegister(0x00)[0];
            app_.MainForm().DataClocks().SetClockCodes(7, (clock & vqm::kMclkRatioMask) >> vqm::kMclkRatioShift);
            w->show();
            Save(w, "parametric-eq-tuning-192k");
            w->hide();
            app_.MainForm().DataClocks().SetClockCodes((clock & vqm::kSampleRateMask) >> vqm::kSampleRateShift,
                                                     (clock & vqm::kMclkRatioMask) >> vqm::kMclkRatioShift);
        }

        // The fit: the same measurement, the rows cleared, seven peaking filters fitted at
        // 48 kHz and at 192 kHz.
        if (auto* form = Find<ParametricEqForm>("ParametricEqForm")) {
            const uint8_t clock = app_.MainForm().Image().GetRegister(0x00)[0];
            auto fit = [&](const QString& name) {
                form->show();
                form->SetDesign(vqm::ChannelDesign{});
                form->FitPanel()->RangeLowSpinBox->setValue(30);
                form->FitPanel()->RangeHighSpinBox->setValue(16000);
                Click("FitButton");
                QElapsedTimer wait;
                wait.start();
                while (form->FitPanel()->Running() && wait.elapsed() < 20000) Settle(50);
                Save(form, name);
            };
            fit("parametric-eq-fit");
            form->hide();
            app_.MainForm().DataClocks().SetClockCodes(7, (clock & vqm::kMclkRatioMask) >> vqm::kMclkRatioShift);
            fit("parametric-eq-fit-192k");
            form->hide();
            app_.MainForm().DataClocks().SetClockCodes((clock & vqm::kSampleRateMask) >> vqm::kSampleRateShift,
                                                     (clock & vqm::kMclkRatioMask) >> vqm::kMclkRatioShift);
        }

        SystemShots();

        // The window an engineer meets when the chip stops answering: the device refuses
        // every transfer from now on, then a volume change is sent.
        auto* device = dynamic_cast<vqm::SimulatedDevice*>(
            vqm::InnermostTransport(app_.MainForm().Link() ? app_.MainForm().Link()->Transport() : nullptr));
        if (!device) {
            Fail("the link is not the simulated device");
            return;
        }
        Click("VolumesuiButton");
        device->FailFromTransfer(1);
        app_.MainForm().MainMasterUpDown()->click(UpDown::Button::Down);
        Settle();
        QWidget* error = &app_.AckErrorDialogForm();
        if (!error->isVisible()) Fail("the failed write did not bring up the error window");
        Save(error, "error-window");
        error->hide();

        // The monitor at the end of the walk: the last transfers, the refused one in red.
        Click("I2cMonitorMenuItem");
        Save(Find<QWidget>("I2cMonitorForm"), "monitor-window");
    }

    // A two-way loudspeaker on input A: the woofer on S through DAP Ch1 (Linkwitz-Riley
    // low pass at 2 kHz), the tweeter on T through DAP Ch2 (high pass), Ch2 fed from A;
    // measured drivers (made up here: a woofer rolling off above 3 kHz with a break-up peak,
    // a tweeter with its resonance near 800 Hz, 0.1 ms behind the woofer) on both; at 48 kHz
    // and, designed again for it, at 192 kHz.
    void SystemShots() {
        vqm::TConfigDataUnit& image = app_.MainForm().Image();
        auto send = [&image](int sub, const std::vector<uint8_t>& bytes) {
            image.SetRegister(sub, bytes);
            image.SendRegister(sub);
        };
        auto crossover = [&](double fs) {
            for (int channel = 0; channel < 2; ++channel) {
                vqm::ChannelDesign d;
                d.rows[0].type = channel == 0 ? vqm::FilterType::LinkwitzRileyLowPass
                                              : vqm::FilterType::LinkwitzRileyHighPass;
                d.rows[0].frequencyHz = 2000.0;
                vqm::NormaliseRows(d);
                const vqm::ChannelResult r = vqm::DesignChannel(d, fs);
                for (int q = 0; q < vqm::kDesignBiquads; ++q) {
                    const auto& b = r.rows[static_cast<std::size_t>(q)].bytes;
                    send(vqm::TEQ::BiquadSubaddress(channel, q), std::vector<uint8_t>(b.begin(), b.end()));
                }
            }
        };
        // Ch2 takes input A at unity, B not at all.
        std::vector<uint8_t> mixer(32, 0);
        mixer[1] = 0x80;
        send(vqm::TMixers::InputMixerSubaddress(2), mixer);
        crossover(48000.0);

        auto driver = [this](const QString& name, const std::vector<vqm::FilterParams>& parts, double level,
                             double delaySeconds) {
            std::vector<vqm::BiquadCoefficients> sections;
            for (const vqm::FilterParams& p : parts) {
                std::vector<vqm::BiquadCoefficients> one;
                std::string error;
                if (vqm::DesignFilter(p, 192000.0, one, error)) sections.insert(sections.end(), one.begin(), one.end());
            }
            const std::vector<double> hz = vqm::LogFrequencies(10.0, 40000.0, 48);
            std::vector<std::complex<double>> h;
            vqm::ResponseGrid(hz, 192000.0).CascadeComplex(sections, h);
            QFile file(Path(name));
            if (!file.open(QIODevice::WriteOnly)) return;
            file.write("* Driver response made up for the user's guide\r\n* Freq(Hz) SPL(dB) Phase(degrees)\r\n");
            for (std::size_t i = 0; i < h.size(); ++i) {
                const std::complex<double> v =
                    h[i] * std::polar(1.0, -2.0 * M_PI * hz[i] * delaySeconds);
                file.write(QString::asprintf("%.3f %.2f %.2f\r\n", hz[i], level + 20.0 * std::log10(std::abs(v)),
                                             std::arg(v) * 180.0 / M_PI)
                               .toLatin1());
            }
        };
        auto part = [](vqm::FilterType type, double f, double g, double q) {
            vqm::FilterParams p;
            p.type = type;
            p.frequencyHz = f;
            p.gainDb = g;
            p.q = q;
            return p;
        };
        driver("woofer.frd",
               {part(vqm::FilterType::HighPass, 45, 0, 0.9), part(vqm::FilterType::LowPass, 3500, 0, 0.8),
                part(vqm::FilterType::Peak, 5200, 7, 3.0), part(vqm::FilterType::Peak, 900, -1.5, 1.2)},
               87.0, 0.0);
        driver("tweeter.frd",
               {part(vqm::FilterType::HighPass, 800, 0, 1.1), part(vqm::FilterType::HighShelf, 9000, 1.5, 0.7),
                part(vqm::FilterType::LowPass, 30000, 0, 0.7)},
               88.5, 0.0001);

        Click("SystemMenuItem");
        auto* form = Find<SystemForm>("SystemForm");
        if (!form) {
            Fail("no System window");
            return;
        }
        form->SetInput(1);
        form->SetWays({0, 1});
        form->SetWayName(0, "woofer");
        form->SetWayName(1, "tweeter");
        for (int way = 0; way < 2; ++way) {
            QFile file(Path(way == 0 ? "woofer.frd" : "tweeter.frd"));
            if (!file.open(QIODevice::ReadOnly)) continue;
            form->LoadMeasurementText(way, file.readAll().toStdString(), way == 0 ? "woofer.frd" : "tweeter.frd");
        }
        Settle();
        Save(form, "system-window");
        AlignShot(form, "system-align-48k");
        CrossoverShot(form);
        form->hide();
        const uint8_t clock = image.GetRegister(0x00)[0];
        app_.MainForm().DataClocks().SetClockCodes(7, (clock & vqm::kMclkRatioMask) >> vqm::kMclkRatioShift);
        crossover(192000.0);
        form->show();
        form->SetView(SystemForm::View::Phase);
        Settle();
        Save(form, "system-window-192k");
        form->SetView(SystemForm::View::Magnitude);
        AlignShot(form, "system-align-192k");
        form->hide();
        app_.MainForm().DataClocks().SetClockCodes((clock & vqm::kSampleRateMask) >> vqm::kSampleRateShift,
                                                 (clock & vqm::kMclkRatioMask) >> vqm::kMclkRatioShift);
    }

    // The alignment of the two ways, searched as the user starts it, with the sum before
    // and after; then closed without applying, so the next picture shows the chip as it was.
    void AlignShot(SystemForm* form, const QString& name) {
        AlignDialog* dialog = form->OpenAlign();
        if (!dialog->Start()) {
            Fail("the alignment did not start");
            return;
        }
        for (int i = 0; i < 600 && dialog->Running(); ++i) Settle(20);
        if (!dialog->Result().ok) Fail("the alignment failed: " + QString::fromStdString(dialog->Result().error));
        Settle();
        Save(dialog, name);
        dialog->close();
        Settle();
    }

    // The crossover design the two ways were made with: LR4 at 2 kHz.
    void CrossoverShot(SystemForm* form) {
        CrossoverDialog* dialog = form->OpenCrossover();
        dialog->Replan();
        Settle();
        Save(dialog, "system-crossover");
        dialog->close();
        Settle();
    }

private:
    Application& app_;
    ScriptedDialogs& dialogs_;
    QString dir_;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication qapp(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
    ConfigureApplication(qapp);

    const QStringList args = QApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: screenshots DATA_DIR OUTPUT_DIR\n");
        return 2;
    }
    const QDir data(args[1]);
    outputDir = args[2];
    if (!QDir().mkpath(outputDir)) {
        std::fprintf(stderr, "screenshots: cannot create %s\n", qPrintable(outputDir));
        return 1;
    }

    // The working directory shows in some windows: give it a plain name.
    QTemporaryDir scratch(QDir::temp().filePath("vqm7740-screenshots-XXXXXX"));
    const QString workDir = QDir(scratch.path()).filePath("VQM7740");
    if (!scratch.isValid() || !QDir().mkpath(workDir)) {
        std::fprintf(stderr, "screenshots: no scratch directory\n");
        return 1;
    }
    for (const QString& name : data.entryList(QDir::Files))
        QFile::copy(data.filePath(name), QDir(workDir).filePath(name));

    ScriptedDialogs dialogs;
    NoLauncher launcher;
    AppContext context;
    context.startDirectory = workDir.toStdString();
    context.dialogs = &dialogs;
    context.launcher = &launcher;
    context.createTransport = [dir = context.startDirectory](std::string& note) {
        return vqm::CreateTransport("sim", dir, note);
    };

    {
        Application application(context);
        application.MainForm().show();
        Settle(400);
        Walk(application, dialogs, workDir).Run();
    }
    QDir::setCurrent(QDir::tempPath());
    return failures == 0 ? 0 : 1;
}
