// The tool's entry point: production seams, the application's windows, the event loop.

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QMessageBox>
#include <clocale>
#include <cstdio>
#include <exception>
#include <string>

#include "app/Application.h"
#include "app/Mainunit.h"
#include "app/QtSeams.h"
#include "app/Style.h"
#include "app/Texts.h"
#include "device/UdevWatcher.h"
#include "dialogs/AckErrorDialog.h"
#include "link/AdapterList.h"
#include "link/SimulatedDevice.h"
#include "link/TransportFactory.h"

using namespace vqm::gui;

namespace {

// Bad usage, as vqm7740ctl reports it.
constexpr int kExitUsage = 2;

// --address ADDR (or --address=ADDR) on the command line, else VQM7740_ADDRESS, else the
// chip's own address. False, with error set, for an address no device can have.
bool ChooseDeviceAddress(const QStringList& arguments, uint8_t& address7, std::string& error) {
    const QString option = QStringLiteral("--address");
    std::string text = vqm::AddressSettingFromEnvironment();
    std::string source = std::string(vqm::kAddressEnvironmentVariable) + ": ";
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == option) {
            if (i + 1 >= arguments.size()) {
                error = "--address needs a value (a 7-bit address such as 0x1c)";
                return false;
            }
            text = arguments[++i].toStdString();
            source = "--address ";
        } else if (a.startsWith(option + '=')) {
            text = a.mid(option.size() + 1).toStdString();
            source = "--address ";
        }
    }
    if (text.empty()) return true;
    if (vqm::ParseDeviceAddress(text, address7, error)) return true;
    error = source + error;
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication qapp(argc, argv);
    // Coefficients and files always use '.' as the decimal point, whatever the desktop's
    // language.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
    ConfigureApplication(qapp);

    try {
        QtDialogs dialogs;
        DesktopLauncher launcher;
        UdevWatcher deviceChanges;

        AppContext context;
        context.startDirectory = QDir::currentPath().toStdString();
        std::string addressError;
        if (!ChooseDeviceAddress(QApplication::arguments(), context.deviceAddress7, addressError)) {
            std::fprintf(stderr, "vqm7740: %s\n", addressError.c_str());
            return kExitUsage;
        }
        context.dialogs = &dialogs;
        context.launcher = &launcher;
        context.deviceChanges = &deviceChanges;
        std::string setting = vqm::LinkSettingFromEnvironment();
        context.createTransport = [setting, dir = context.startDirectory,
                                   address7 = context.deviceAddress7](std::string& note) {
            std::unique_ptr<vqm::IPMBusTransport> transport =
                vqm::CreateTransport(setting, dir, note);
            // The simulated chip stands for the one on the board, strapped where it is.
            if (auto* sim = dynamic_cast<vqm::SimulatedDevice*>(transport.get()))
                sim->SetDeviceAddress7(address7);
            return transport;
        };

        Application application(context);
        application.MainForm().show();
        // A failure during start-up showed the error window before the main window existed
        // on screen; keep it in front.
        if (application.AckErrorDialogForm().isVisible()) application.AckErrorDialogForm().raise();
        return qapp.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, kAppTitle, QString::fromUtf8(e.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, kAppTitle, QStringLiteral("Unexpected error"));
    }
    return 0;
}
