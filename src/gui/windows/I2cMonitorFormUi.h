#pragma once

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QWidget;

namespace vqm::gui {

// The I2C monitor window's controls: filters, pause and clear, the two export menus,
// the table and a status line.
struct I2cMonitorFormUi {
    void setupUi(QWidget* form);

    QLineEdit* FilterEdit = nullptr;
    QCheckBox* WritesOnlyCheckBox = nullptr;
    QCheckBox* ErrorsOnlyCheckBox = nullptr;
    QPushButton* PauseButton = nullptr;
    QPushButton* ClearButton = nullptr;
    QPushButton* ExportRowsButton = nullptr;
    QAction* ExportCsvAction = nullptr;
    QAction* ExportJsonLinesAction = nullptr;
    QPushButton* ReplayButton = nullptr;
    QAction* ReplayCHeaderAction = nullptr;
    QAction* ReplayScriptAction = nullptr;
    QAction* ReplayJsonAction = nullptr;
    QPushButton* CloseButton = nullptr;
    QTableView* TransferTableView = nullptr;
    QLabel* MonitorStatusLabel = nullptr;
};

}  // namespace vqm::gui
