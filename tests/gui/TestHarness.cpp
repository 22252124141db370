#include "TestHarness.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <cstdio>

#include "app/Application.h"
#include "app/Mainunit.h"
#include "device/I2cunit.h"
#include "dialogs/AckErrorDialog.h"
#include "link/SimulatedDevice.h"
#include "link/TransportFactory.h"
#include "panels/LazyPanel.h"
#include "regimage/DeviceDefaults.h"
#include "windows/Commandline.h"
#include "windows/Configcompare.h"

using namespace vqm::gui;

bool ScriptedDialogs::ExecuteOpen(QWidget*, FileDialogState& state) {
    openRequests.push_back(state);
    if (whileShown) whileShown();
    QString answer = openAnswers.empty() ? QString() : openAnswers.front();
    if (!openAnswers.empty()) openAnswers.pop_front();
    if (answer.isEmpty()) return false;
    state.fileName = answer;
    return true;
}

bool ScriptedDialogs::ExecuteSave(QWidget*, FileDialogState& state) {
    saveRequests.push_back(state);
    if (whileShown) whileShown();
    QString answer = saveAnswers.empty() ? QString() : saveAnswers.front();
    if (!saveAnswers.empty()) saveAnswers.pop_front();
    if (answer.isEmpty()) return false;
    state.fileName = answer;
    return true;
}

int ScriptedDialogs::Exec(QDialog& dialog) {
    Shown s;
    s.title = dialog.windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        s.text = box->text();
    } else {
        QStringList texts;
        for (QLabel* l : dialog.findChildren<QLabel*>()) texts << l->text();
        s.text = texts.join('\n');
    }
    shown.push_back(s);
    if (whileShown) whileShown();
    if (execActions.empty()) return QDialog::Rejected;
    auto action = execActions.front();
    execActions.pop_front();
    return action(dialog);
}

TestApp::TestApp() : TestApp(Options{}) {}

TestApp::TestApp(Options options) : options_(std::move(options)) {
    QDir data(QStringLiteral(VQM_DATA_DIR));
    for (const QString& name : data.entryList(QDir::Files)) {
        if (options_.leaveOut.contains(name)) continue;
        if (options_.fifos.contains(name)) {
            ::mkfifo(dir_.filePath(name).toLocal8Bit().constData(), 0600);
            continue;
        }
        QFile::copy(data.filePath(name), dir_.filePath(name));
    }
    context_.startDirectory = dir_.path().toStdString();
    context_.dialogs = &dialogs;
    context_.launcher = options_.launcher ? options_.launcher : &launcher;
    context_.deviceChanges = &deviceChanges;
    context_.deviceAddress7 = options_.address7;
    context_.createTransport = [this](std::string& note) -> std::unique_ptr<vqm::IPMBusTransport> {
        if (options_.link.rfind("i2c:", 0) == 0)
            return vqm::CreateTransport(options_.link, dir_.path().toStdString(), note,
                                        options_.sysfsRoot);
        if (options_.link != "sim") return nullptr;
        vqm::DeviceRegisters registers =
            vqm::LoadDeviceDefaults(dir_.filePath("VQM7740.addr").toStdString(),
                                    dir_.filePath("VQM7740Init.cfg").toStdString());
        for (const auto& [sub, bytes] : options_.resetValues)
            registers[static_cast<size_t>(sub & 0xFF)] = bytes;
        auto device = std::make_unique<vqm::SimulatedDevice>(std::move(registers));
        device_ = device.get();
        device_->SetDeviceAddress7(options_.address7);
        if (options_.prepareDevice) options_.prepareDevice(*device_);
        return device;
    };
    app_ = std::make_unique<Application>(context_);
}

TestApp::~TestApp() {
    app_.reset();
    QDir::setCurrent(QDir::tempPath());
}

TMainForm& TestApp::Main() { return app_->MainForm(); }

vqm::SimulatedDevice& TestApp::Device() {
    if (!device_) qFatal("TestApp: no simulated device with this link");
    return *device_;
}

QObject* TestApp::FindObject(const QString& name) const {
    for (QWidget* top : QList<QWidget*>{&app_->MainForm(), &app_->I2CForm(),
                                        &app_->AckErrorDialogForm(), &app_->CommandLineForm(),
                                        &app_->ConfigCompareForm()}) {
        if (top->objectName() == name) return top;
        if (QObject* o = top->findChild<QObject*>(name)) return o;
    }
    // A control of a block panel not yet opened: its controls come when asked for, as
    // they do for the panel's Ui().
    for (LazyPanel* panel : app_->MainForm().findChildren<LazyPanel*>()) {
        if (panel->Built()) continue;
        panel->EnsureBuilt();
        if (QObject* o = app_->MainForm().findChild<QObject*>(name)) return o;
    }
    return nullptr;
}

QStringList TestApp::Writes() const {
    QStringList out;
    if (!device_) return out;
    for (const auto& e : device_->Trace()) {
        if (e.op != vqm::TraceEntry::Op::Write) continue;
        QString line = QString::asprintf("%02x:", e.subaddress);
        for (size_t i = 0; i < e.bytes.size(); ++i)
            line += QString::asprintf(i ? " %02x" : "%02x", e.bytes[i]);
        out << line;
    }
    return out;
}

QStringList TestApp::Reads() const {
    QStringList out;
    if (!device_) return out;
    for (const auto& e : device_->Trace())
        if (e.op == vqm::TraceEntry::Op::Read) out << QString::asprintf("%02x", e.subaddress);
    return out;
}

void TestApp::ClearTrace() {
    if (device_) device_->ClearTrace();
}
