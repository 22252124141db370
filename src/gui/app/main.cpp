// The tool's entry point: production seams, the application's windows, the event loop.

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QMessageBox>
#include <clocale>
#include <exception>

#include "app/Application.h"
#include "app/Mainunit.h"
#include "app/QtSeams.h"
#include "app/Style.h"
#include "app/Texts.h"
#include "link/AckErrorDialog.h"
#include "link/TransportFactory.h"
#include "link/UdevWatcher.h"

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
        context.dialogs = &dialogs;
        context.launcher = &launcher;
        context.deviceChanges = &deviceChanges;
        std::string setting = vqm::LinkSettingFromEnvironment();
        context.createTransport = [setting, dir = context.startDirectory](std::string& note) {
            return vqm::CreateTransport(setting, dir, note);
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
