#include "app/Initunit.h"

#include "app/Mainunit.h"
#include "dialogs/Workingunit.h"
#include "link/I2cLink.h"
#include "regimage/Configdataunit.h"

namespace vqm::gui {

TInitForm::TInitForm(TMainForm& mainForm, TWorkingForm& working) : QWidget(nullptr) {
    setObjectName("InitForm");
    working.ShowNow();
    // Attaching the tool to a running product reads it; nothing is written back.
    vqm::TConfigDataUnit::ReadOnlyScope showOnly(mainForm.Image());
    if (vqm::I2cLink* link = mainForm.Link()) link->OpenLink();
    mainForm.RefreshFromDevice();
    mainForm.RefreshControlsFromImage();
    working.close();
    // The poll set-up: the start directory again, and the timer only if detection is on.
    mainForm.ResumeFsPoll();
}

}  // namespace vqm::gui
