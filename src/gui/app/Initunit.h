#pragma once

#include <QWidget>

namespace vqm::gui {

class TMainForm;
class TWorkingForm;

// Never shown: building it makes the first contact with the device.
class TInitForm : public QWidget {
    Q_OBJECT
public:
    TInitForm(TMainForm& mainForm, TWorkingForm& working);
};

}  // namespace vqm::gui
