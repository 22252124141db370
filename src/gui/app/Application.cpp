#include "app/Application.h"

#include "app/EditActions.h"
#include "app/Initunit.h"
#include "app/MainFormUi.h"
#include "app/Mainunit.h"
#include "device/I2cunit.h"
#include "dialogs/AckErrorDialog.h"
#include "dialogs/Fileexistsunit.h"
#include "dialogs/Workingunit.h"
#include "link/IPMBusTransport.h"
#include "link/MonitoringTransport.h"
#include "link/TransferRing.h"
#include "windows/Commandline.h"
#include "windows/Configcompare.h"
#include "windows/FirmwareExportActions.h"
#include "windows/I2cMonitorForm.h"

#include <QAction>
#include <QMenu>

#include "regimage/Configdataunit.h"
#include "windows/TransferTableModel.h"

namespace vqm::gui {

namespace {

QString CauseText(const vqm::ChangeCause& cause) {
    const QString label = QString::fromStdString(cause.label);
    switch (cause.kind) {
        case vqm::ChangeKind::Undo: return QStringLiteral("undo of ") + label;
        case vqm::ChangeKind::Redo: return QStringLiteral("redo of ") + label;
        case vqm::ChangeKind::Control: return label + QStringLiteral(" (panel control)");
        default: return label;
    }
}

}  // namespace

Application::Application(AppContext& context) : context_(context) {
    mainForm_ = std::make_unique<TMainForm>(context_);

    std::string linkNote;
    // The monitor's one recording point: every transfer of the program passes the link's
    // transport.
    transfers_ = std::make_unique<vqm::TransferRing>();
    std::unique_ptr<vqm::IPMBusTransport> transport =
        context_.createTransport ? context_.createTransport(linkNote) : nullptr;
    if (transport)
        transport = std::make_unique<vqm::MonitoringTransport>(std::move(transport), *transfers_);
    i2cForm_ = std::make_unique<TI2CForm>(*mainForm_, std::move(transport));
    mainForm_->AttachLinkForm(i2cForm_.get());
    QStringList notes;
    if (!linkNote.empty()) notes << QString::fromStdString(linkNote);
    if (context_.deviceChanges) {
        QObject::connect(context_.deviceChanges, &DeviceChangeSource::devicesChanged,
                         mainForm_.get(), &TMainForm::DeviceChangeHook);
        if (!context_.deviceChanges->Availability().isEmpty())
            notes << context_.deviceChanges->Availability();
    } else {
        notes << QStringLiteral("Plug notifications are not available; press RESET after "
                                "plugging the adapter in.");
    }
    i2cForm_->SetNotificationNote(notes.join('\n'));

    ackErrorForm_ = std::make_unique<TACK_ErrorDialogForm>(mainForm_.get());
    i2cForm_->SetErrorWindow(ackErrorForm_.get());

    // A child window of the main window, so compositors keep it with it.
    workingForm_ = std::make_unique<TWorkingForm>(mainForm_.get());
    // Holds the device address, so it exists before the first device contact below.
    commandLineForm_ = std::make_unique<TCommandLineForm>(*mainForm_);
    initForm_ = std::make_unique<TInitForm>(*mainForm_, *workingForm_);
    configCompareForm_ = std::make_unique<TConfigCompareForm>(*mainForm_);
    mainForm_->AttachToolWindows(commandLineForm_.get(), configCompareForm_.get());

    fileExistsForm_ = std::make_unique<TFileExistsForm>(*context_.dialogs, mainForm_.get());
    mainForm_->AttachFileExistsForm(fileExistsForm_.get());

    monitorForm_ = new I2cMonitorForm(*mainForm_, *transfers_);
    QAction* monitorItem = mainForm_->Ui().ToolsMenu->addAction("I2C &Monitor");
    monitorItem->setObjectName("I2cMonitorMenuItem");
    monitorItem->setShortcut(QKeySequence("Ctrl+Alt+M"));
    QObject::connect(monitorItem, &QAction::triggered, monitorForm_, [this] {
        monitorForm_->show();
        monitorForm_->raise();
        monitorForm_->activateWindow();
    });
    InstallFirmwareExportMenu(*mainForm_, mainForm_->Ui().FileMenu, mainForm_->Ui().exit);
    // The monitor names the cause of each write the register image sent: the write the
    // device just took is the ring's newest record.
    monitorCauseObserver_ = mainForm_->Image().AddChangeObserver([this](const vqm::RegisterChange& c) {
        if (transfers_->Size() == 0) return;
        const vqm::TransferRecord& last = transfers_->At(transfers_->EndSequence() - 1);
        if (last.kind != vqm::TransferRecord::Kind::Write || last.subaddress != (c.subaddress & 0xFF)) return;
        monitorForm_->Model().SetCause(last.sequence, CauseText(c.cause));
    });
    // Created after the start-up read, so the history begins with the device as found.
    editActions_ = new EditActions(*mainForm_);
}

TCommandLineForm& Application::CommandLineForm() {
    commandLineForm_->EnsureBuilt();
    return *commandLineForm_;
}

TConfigCompareForm& Application::ConfigCompareForm() {
    configCompareForm_->EnsureBuilt();
    return *configCompareForm_;
}

I2cMonitorForm& Application::MonitorForm() {
    monitorForm_->EnsureBuilt();
    return *monitorForm_;
}

Application::~Application() {
    // Windows owned by the main window's children go first; the main window last. The Edit
    // menu's history listens on the register image, which the main window destroys first.
    delete editActions_;
    editActions_ = nullptr;
    mainForm_->Image().RemoveChangeObserver(monitorCauseObserver_);
    fileExistsForm_.reset();
    configCompareForm_.reset();
    initForm_.reset();
    commandLineForm_.reset();
    workingForm_.reset();
    ackErrorForm_.reset();
    i2cForm_.reset();
    mainForm_.reset();
}

}  // namespace vqm::gui
