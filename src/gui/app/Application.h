#pragma once

#include <memory>

#include "app/AppContext.h"


namespace vqm {
class TransferRing;
}

namespace vqm::gui {

class TMainForm;
class TI2CForm;
class TACK_ErrorDialogForm;
class TWorkingForm;
class TCommandLineForm;
class TInitForm;
class TConfigCompareForm;
class TFileExistsForm;
class I2cMonitorForm;
class EditActions;

// The application's windows, created in their fixed order (the first device contact
// depends on it) and destroyed in reverse.
class Application {
public:
    explicit Application(AppContext& context);
    ~Application();

    TMainForm& MainForm() { return *mainForm_; }
    TI2CForm& I2CForm() { return *i2cForm_; }
    TACK_ErrorDialogForm& AckErrorDialogForm() { return *ackErrorForm_; }
    TWorkingForm& WorkingForm() { return *workingForm_; }
    // The tool windows build their widgets on first use; these accessors return them built.
    TCommandLineForm& CommandLineForm();
    TConfigCompareForm& ConfigCompareForm();
    TFileExistsForm& FileExistsForm() { return *fileExistsForm_; }
    I2cMonitorForm& MonitorForm();
    vqm::TransferRing& Transfers() { return *transfers_; }
    EditActions& Edit() { return *editActions_; }

private:
    AppContext& context_;
    // Every adapter call of the run; outlives the windows and the link that fill and show it.
    std::unique_ptr<vqm::TransferRing> transfers_;
    std::unique_ptr<TMainForm> mainForm_;
    std::unique_ptr<TI2CForm> i2cForm_;
    std::unique_ptr<TACK_ErrorDialogForm> ackErrorForm_;
    std::unique_ptr<TWorkingForm> workingForm_;
    std::unique_ptr<TCommandLineForm> commandLineForm_;
    std::unique_ptr<TInitForm> initForm_;
    std::unique_ptr<TConfigCompareForm> configCompareForm_;
    std::unique_ptr<TFileExistsForm> fileExistsForm_;
    I2cMonitorForm* monitorForm_ = nullptr;  // owned by the main window
    EditActions* editActions_ = nullptr;     // owned by the main window
    int monitorCauseObserver_ = 0;
};

}  // namespace vqm::gui
