#include "app/Application.h"

#include "app/Initunit.h"
#include "app/Mainunit.h"
#include "link/AckErrorDialog.h"
#include "link/I2cunit.h"
#include "link/IPMBusTransport.h"
#include "link/Workingunit.h"
#include "regimage/Fileexistsunit.h"
#include "tools/Commandline.h"
#include "tools/Configcompare.h"

Application::Application(AppContext& context) : context_(context) {
    mainForm_ = std::make_unique<TMainForm>(context_);

    std::string linkNote;
    i2cForm_ = std::make_unique<TI2CForm>(
        *mainForm_, context_.createTransport ? context_.createTransport(linkNote) : nullptr);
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

    workingForm_ = std::make_unique<TWorkingForm>();
    // Holds the device address, so it exists before the first device contact below.
    commandLineForm_ = std::make_unique<TCommandLineForm>(*mainForm_);
    initForm_ = std::make_unique<TInitForm>(*mainForm_, *workingForm_);
    configCompareForm_ = std::make_unique<TConfigCompareForm>(*mainForm_);
    mainForm_->AttachToolWindows(commandLineForm_.get(), configCompareForm_.get());

    fileExistsForm_ = std::make_unique<TFileExistsForm>(*context_.dialogs, mainForm_.get());
    mainForm_->AttachFileExistsForm(fileExistsForm_.get());
}

Application::~Application() {
    // Windows owned by the main window's children go first; the main window last.
    fileExistsForm_.reset();
    configCompareForm_.reset();
    initForm_.reset();
    commandLineForm_.reset();
    workingForm_.reset();
    ackErrorForm_.reset();
    i2cForm_.reset();
    mainForm_.reset();
}
